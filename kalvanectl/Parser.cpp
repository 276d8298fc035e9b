/*
 * Turns the words of the command line into a CommandLine: options, a help, version or dump
 * request, one of kalvanectl's own verbs with its words untouched, or a scripting request.
 * ParseCommandLine takes the options and the special forms first and gives the rest to Parser.
 * That walks the words once from left to right, reading the verb, the specifiers, a value after
 * "to" and a "with" clause, and fills the request as it goes. A word that cannot be read ends the
 * parsing with a message, and the line is then only partly filled.
 */
#include "Parser.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "Values.h"
#include "app/CodeNames.h"

namespace {

struct Verb {
  const char* word;
  uint32 what;
};

// Matched without regard to case, and also the source of NearestVerb's suggestions, where an
// earlier entry wins over a later one that is equally near.
const Verb kVerbs[] = {
    {"do", B_EXECUTE_PROPERTY},      {"get", B_GET_PROPERTY},
    {"set", B_SET_PROPERTY},         {"count", B_COUNT_PROPERTIES},
    {"create", B_CREATE_PROPERTY},   {"delete", B_DELETE_PROPERTY},
    {"getsuites", B_GET_SUPPORTED_SUITES}, {"quit", B_QUIT_REQUESTED},
    {"save", B_SAVE_REQUESTED},
};

// kalvanectl's own verbs, which read their words themselves.
const char* const kOwnVerbs[] = {"list", "show", "calendar", "run", "stop", "log", "history"};

bool Is(const std::string& word, const char* keyword) {
  return strcasecmp(word.c_str(), keyword) == 0;
}

// An empty text passes, so a caller that needs at least one digit checks the length itself, as
// IsBracketIndex and IsRangeEnd do.
bool AllDigits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// "[N]", "[-N]", "[N" (the start of a range, or hey's index without its
// bracket) and a range's end "M]": digits, nothing else.
bool IsBracketIndex(const std::string& word) {
  // The word must not be empty; the caller has already seen its "[". For "[-12]" the digits run
  // from 2 up to 4, and for "[3" from 1 up to 2. "[]" and "[-]" leave nothing between the two ends
  // and are refused.
  size_t first = word.size() > 1 && word[1] == '-' ? 2 : 1;
  size_t last = word.back() == ']' ? word.size() - 1 : word.size();
  return last > first && AllDigits(word.substr(first, last - first));
}

bool IsRangeEnd(const std::string& word) {
  // "7]" and "7" both pass, while a lone "]" does not.
  size_t last = !word.empty() && word.back() == ']' ? word.size() - 1 : word.size();
  return last > 0 && AllDigits(word.substr(0, last));
}

// A what code written as hey prints one: 'abcd'.
bool IsQuotedCode(const std::string& word) {
  // Three to six characters with the quotes, so one to four without them, which is what fits into
  // a code.
  return word.size() >= 3 && word.size() <= 6 && word.front() == '\'' && word.back() == '\'';
}

// The first character ends up in the highest byte used: "PCRT" gives 0x50435254 and "ab" gives
// 0x6162. More than four characters would push the first ones out, so callers limit the length.
// Reading them as unsigned keeps bytes above 127 from spreading into the higher bits.
uint32 PackCode(const std::string& characters) {
  uint32 what = 0;
  for (unsigned char c : characters) what = (what << 8) | c;
  return what;
}

// The number of single-character edits (an exchange of two neighbours
// counting as one) that turn a into b.
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the number of edits between the first i characters of a and the first j of b, so
  // the first row and column are plain insertions and deletions.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = std::tolower(a[i - 1]) == std::tolower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // An exchange builds on the cell two steps back in both directions. For "gte" and "get" the
      // last cell becomes d[1][1] + 1 = 1, where two replacements would have cost 2. Unlike the
      // comparison above, this one heeds case.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

int32 ToInt32(const char* text) { return static_cast<int32>(std::strtol(text, nullptr, 10)); }

// Stops at the first character that is not a digit, so "7]" can be passed as it stands and gives
// 7.
int32 ToUInt(const char* text) { return static_cast<int32>(std::strtoul(text, nullptr, 10)); }

std::string Quoted(const std::string& word) { return "\"" + word + "\""; }

// PROPERTY -INDEX: the index counted from the end.
status_t AddReverseIndexSpecifier(BMessage* request, const std::string& property, int32 index) {
  // The index is sent without its sign: for -2 the specifier holds 2.
  BMessage specifier(B_REVERSE_INDEX_SPECIFIER);
  specifier.AddString("property", property.c_str());
  specifier.AddInt32("index", index);
  return request->AddSpecifier(&specifier);
}

// Reads the words of a command line one after another.
class Parser {
 public:
  // Keeps references and pointers to what it is given, so the words, the line and the error text
  // must outlive the parser. The first position is that of the verb, past the options.
  Parser(const std::vector<std::string>& words, size_t first, CommandLine* line,
         std::string* error)
      : m_Words(words), m_Pos(first), m_Line(line), m_Error(error) {}

  status_t Run(const VerbLookup& lookup);

 private:
  bool More() const { return m_Pos < m_Words.size(); }
  // Does not check the position; callers make sure that a word is there.
  const std::string& Word(size_t at) const { return m_Words[at]; }
  status_t Fail(const std::string& text) {
    *m_Error = text;
    return B_BAD_VALUE;
  }
  status_t SpecifierError(const std::string& word) {
    return Fail("Bad specifier syntax! (could not read " + Quoted(word) + ")");
  }

  status_t ReadVerb(const VerbLookup& lookup, bool* literal);
  status_t ReadSpecifiers(bool* withDone);
  status_t ReadBracketSpecifier(const std::string& property, const std::string& word);
  status_t ReadValueAfterTo();
  status_t ReadWithClause();
  status_t AddValue(const std::string& word, bool splitName);

  const std::vector<std::string>& m_Words;
  size_t m_Pos;
  CommandLine* m_Line;
  std::string* m_Error;
  // Set by ReadVerb for "create", so that ReadSpecifiers lets "with" follow a property directly.
  bool m_Create = false;
};

// The steps share m_Pos, each starting at the word where the one before stopped, so their order is
// the grammar of the command line.
status_t Parser::Run(const VerbLookup& lookup) {
  bool literal = false;
  status_t status = ReadVerb(lookup, &literal);
  if (status != B_OK) return status;
  // A literal code followed by exactly one word: that word is a value.
  if (literal && m_Pos + 1 == m_Words.size()) return AddValue(Word(m_Pos), true);

  bool withDone = false;
  status = ReadSpecifiers(&withDone);
  // withDone means that ReadSpecifiers met "with" and has read the clause already, so nothing is
  // left to do.
  if (status != B_OK || withDone) return status;
  uint32 what = m_Line->request.what;
  if (what == B_SET_PROPERTY) {
    status = ReadValueAfterTo();
  } else if (More() && Is(Word(m_Pos), "to")) {
    // When "to" is the last word this goes one past the end, which More() simply reports as no
    // more words.
    m_Pos += 2;  // other verbs ignore the word after "to"
  }
  if (status == B_OK && More() && Is(Word(m_Pos), "with")) status = ReadWithClause();
  return status;
}

// Tries the verb table first, then a quoted code, then a code the platform names, then the lookup,
// and otherwise fails with a suggestion. The literal flag is set for the words outside the table,
// and Run then takes a single remaining word as a value instead of a specifier.
status_t Parser::ReadVerb(const VerbLookup& lookup, bool* literal) {
  if (!More()) return Fail("Cannot find the verb!");
  const std::string& word = Word(m_Pos++);
  for (const Verb& verb : kVerbs) {
    if (Is(word, verb.word)) {
      m_Line->request.what = verb.what;
      m_Create = verb.what == B_CREATE_PROPERTY;
      return B_OK;
    }
  }
  if (Is(word, "let") || Is(word, "load"))
    return Fail("The verb " + Quoted(word) + " is not supported by kalvanectl");
  *literal = true;
  // A code is taken as it is written only when it is quoted as hey prints
  // codes or is one the platform names, so that a mistyped verb is not
  // sent as a code.
  if (IsQuotedCode(word)) {
    m_Line->request.what = PackCode(word.substr(1, word.size() - 2));
    return B_OK;
  }
  // The length is checked first because PackCode holds four characters.
  if (!word.empty() && word.size() <= 4 && code_constant_name(PackCode(word)) != nullptr) {
    m_Line->request.what = PackCode(word);
    return B_OK;
  }
  uint32 what = 0;
  // Only words longer than four characters are looked up, since shorter ones have been tried as
  // codes. The lookup may be empty, in which case this step is skipped.
  if (word.size() > 4 && lookup && lookup(word, &what)) {
    m_Line->request.what = what;
    return B_OK;
  }
  std::string text = "unknown verb " + Quoted(word);
  std::string nearest = NearestVerb(word);
  if (!nearest.empty()) text += " (did you mean " + Quoted(nearest) + "?)";
  return Fail(text + "; kalvanectl --help lists the verbs, and a what code is written 'abcd'");
}

// Each round reads one property with its optional index, range or name and adds a specifier in the
// order written. "Value of Field 0 of Command Backup" gives Value, then Field 0, then Command
// "Backup", from the innermost outwards.
status_t Parser::ReadSpecifiers(bool* withDone) {
  BMessage& request = m_Line->request;
  while (More()) {
    std::string property = Word(m_Pos);
    if (Is(property, "do") || Is(property, "to")) {
      if (Is(property, "do")) ++m_Pos;
      return B_OK;  // a "to" stays for the value that follows it
    }
    if (Is(property, "with")) {
      *withDone = true;
      return ReadWithClause();
    }
    // Tried in this order, so "of the Command" loses both words and "the Command" loses one. A
    // filler with nothing after it is an error.
    for (const char* filler : {"of", "the"}) {
      if (Is(property, filler)) {
        if (m_Pos + 1 >= m_Words.size()) return SpecifierError(property);
        property = Word(++m_Pos);
      }
    }
    ++m_Pos;
    // A property at the very end has no index or name and goes in by itself.
    if (!More()) {
      request.AddSpecifier(property.c_str());
      return B_OK;
    }
    const std::string& word = Word(m_Pos);
    // What a create request makes may stand directly before its "with".
    if (m_Create && Is(word, "with")) {
      request.AddSpecifier(property.c_str());
    } else if (Is(word, "of")) {
      request.AddSpecifier(property.c_str());
      // Steps over the "of", so the next round starts at the outer property.
      ++m_Pos;
    } else if (Is(word, "to")) {
      request.AddSpecifier(property.c_str());
      // Leaves "to" in place, because Run has to see it.
      return B_OK;
    } else if (word[0] == '[') {
      status_t status = ReadBracketSpecifier(property, word);
      // Comes before the names, so a bare 42 is an index and -2 counts from the end. A name made
      // of digits has to arrive with its quotes.
      if (status != B_OK) return status;
    } else if (AllDigits(word) || (word[0] == '-' && AllDigits(word.substr(1)))) {
      ++m_Pos;
      if (word[0] == '-')
        AddReverseIndexSpecifier(&request, property, ToInt32(word.c_str() + 1));
      else
        request.AddSpecifier(property.c_str(), ToInt32(word.c_str()));
    } else {
      ++m_Pos;
      std::string name = word;
      // The quotes have kept the word from being read as an index and are no part of the name:
      // "42" in quotes asks for the name 42.
      if (name[0] == '"') {
        name.erase(0, 1);
        if (!name.empty() && name.back() == '"') name.pop_back();
      }
      request.AddSpecifier(property.c_str(), name.c_str());
    }
  }
  return B_OK;
}

// [N], [-N], or the range "[N to M]" as the shell splits it: "[N" "to" "M]".
// Anything else in brackets is a mistake, never index 0.
status_t Parser::ReadBracketSpecifier(const std::string& property, const std::string& word) {
  // The word has been seen to begin with "[" but has not been stepped over yet. On success the
  // position is behind everything that belongs to the brackets.
  BMessage& request = m_Line->request;
  if (!IsBracketIndex(word)) return SpecifierError(word);
  ++m_Pos;
  if (word.size() > 1 && word[1] == '-')
    return AddReverseIndexSpecifier(&request, property, ToUInt(word.c_str() + 2));
  char* end = nullptr;
  int32 index = static_cast<int32>(std::strtoul(word.c_str() + 1, &end, 10));
  // The index stands alone when its bracket is closed, and also when "[3" is the last word.
  // Otherwise the next words must be "to" and the end of the range.
  if (*end == ']' || !More()) return request.AddSpecifier(property.c_str(), index);
  if (!Is(Word(m_Pos), "to")) return SpecifierError(Word(m_Pos));
  if (m_Pos + 1 >= m_Words.size()) return SpecifierError(Word(m_Pos));
  if (!IsRangeEnd(Word(m_Pos + 1))) return SpecifierError(Word(m_Pos + 1));
  int32 last = ToUInt(Word(m_Pos + 1).c_str());
  m_Pos += 2;
  // "[2 to 5]" is sent as index 2 with range 5 - 2 = 3, and an end that is not above the start
  // gives range 1. The subtraction is done in 64 bits so that it cannot overflow.
  int64 range = static_cast<int64>(last) - index;
  return request.AddSpecifier(property.c_str(), index, range > 0 ? static_cast<int32>(range) : 1);
}

// "to" may be missing, for instance when "do" ended the specifiers; the next word is then the
// value itself. With no words left the request simply carries no value. The name is not split off,
// so "a=b" stays one value.
status_t Parser::ReadValueAfterTo() {
  if (!More()) return B_OK;
  if (Is(Word(m_Pos), "to")) {
    if (m_Pos + 1 >= m_Words.size()) return Fail("Invalid 'to...' value format! (nothing after \"to\")");
    ++m_Pos;
  }
  return AddValue(Word(m_Pos++), false);
}

status_t Parser::ReadWithClause() {
  const std::string& with = Word(m_Pos++);
  if (!More()) return Fail("Invalid 'with...' value format! (nothing after " + Quoted(with) + ")");
  for (;;) {
    status_t status = AddValue(Word(m_Pos++), true);
    if (status != B_OK) return status;
    // "and" continues the clause only when another word follows it; as the last word it is ignored
    // like the rest.
    if (m_Pos + 1 < m_Words.size() && Is(Word(m_Pos), "and")) {
      ++m_Pos;
      continue;
    }
    return B_OK;  // words after the clause are ignored, as hey does
  }
}

// Adds one word to the request through ParseValue, splitting off a NAME= part when splitName is
// set. The reason ParseValue gives is preferred, and the status text serves when it gives none;
// either way the message names the word.
status_t Parser::AddValue(const std::string& word, bool splitName) {
  std::string problem;
  status_t status = ParseValue(word, splitName, &m_Line->request, &problem);
  if (status == B_OK) return B_OK;
  if (problem.empty()) problem = "Invalid value " + Quoted(word) + ": " + StatusText(status);
  else problem += " (" + Quoted(word) + ")";
  return Fail(problem);
}

// Reads -t's number of seconds.
bool ReadSeconds(const std::string& text, bigtime_t* timeout) {
  // strtod reports a range error only through errno and does not clear it, so an older value would
  // look like a failure.
  errno = 0;
  char* end = nullptr;
  double seconds = std::strtod(text.c_str(), &end);
  // The negated comparison refuses NaN as well as zero and negative numbers. The upper limit
  // refuses infinity and keeps the product in microseconds at 1e15, well within 64 bits. "2.5"
  // gives 2500000.
  if (text.empty() || *end != '\0' || errno != 0 || !(seconds > 0) || seconds > 1e9) return false;
  *timeout = static_cast<bigtime_t>(seconds * 1e6);
  return true;
}

}  // namespace

// Help and version are recognised only as the very first word. With B_OK the caller tells from the
// fields which kind of line it was: help, version, dumpPath, verb or the request.
status_t ParseCommandLine(const std::vector<std::string>& words, const VerbLookup& lookup,
                          CommandLine* line, std::string* error) {
  if (!words.empty() && (words[0] == "-h" || words[0] == "--help")) {
    line->help = true;
    return B_OK;
  }
  if (!words.empty() && words[0] == "--version") {
    line->version = true;
    return B_OK;
  }
  // The options come before the verb.
  size_t pos = 0;
  for (; pos < words.size(); ++pos) {
    const std::string& word = words[pos];
    if (word == "-s" || word == "-S") {
      line->silent = true;
    } else if (word == "-o" || word == "-O") {
      line->onlyResult = true;
    } else if (word == "-j" || word == "--json") {
      line->json = true;
    } else if (word == "-e") {
      line->errorsFail = true;
    } else if (word == "-t") {
      if (pos + 1 >= words.size() || !ReadSeconds(words[pos + 1], &line->timeout)) {
        *error = "The option -t needs a number of seconds above 0";
        return B_BAD_VALUE;
      }
      // Steps over the number as well, which would otherwise end the options and be read as the
      // verb.
      ++pos;
    } else if (word.size() > 1 && word[0] == '-' && !AllDigits(word.substr(1))) {
      line->usageError = true;
      *error = "unknown option " + word + "; kalvanectl --help lists the options";
      return B_BAD_VALUE;
    } else {
      break;
    }
  }
  // Takes exactly one path that is not empty. It is checked before the verbs, so "dump" never
  // reaches the suggestions for unknown ones.
  if (pos < words.size() && words[pos] == "dump") {
    if (pos + 2 != words.size() || words[pos + 1].empty()) {
      *error = "Usage: kalvanectl dump FILE";
      return B_BAD_VALUE;
    }
    line->dumpPath = words[pos + 1];
    return B_OK;
  }
  if (pos < words.size() && IsOwnVerb(words[pos])) {
    line->verb = words[pos];
    // Everything after the verb is passed on unread, including words that look like options, such
    // as -f or -n.
    line->verbWords.assign(words.begin() + pos + 1, words.end());
    return B_OK;
  }
  return Parser(words, pos, line, error).Run(lookup);
}

// Compares exactly, case included, unlike the scripting verbs.
bool IsOwnVerb(const std::string& word) {
  for (const char* verb : kOwnVerbs)
    if (word == verb) return true;
  return false;
}

std::string NearestVerb(const std::string& word) {
  std::string nearest;
  // The distance must be below this limit, so a short word needs a closer match: with two
  // characters only a distance of 0 or 1 counts, which keeps a word from matching a verb it shares
  // no letter with.
  size_t best = std::min<size_t>(3, word.size());  // further than 2 edits is no longer a typo
  auto consider = [&](const char* verb) {
    size_t distance = EditDistance(word, verb);
    if (distance < best) {
      best = distance;
      nearest = verb;
    }
  };
  for (const Verb& verb : kVerbs) consider(verb.word);
  for (const char* verb : kOwnVerbs) consider(verb);
  // Nobody asking for help is told of an unknown verb alone; the option is suggested when no verb
  // is near.
  if (nearest.empty() && (Is(word, "help") || Is(word, "usage"))) return "--help";
  return nearest;
}

// Repeats by hand what the tables and the option loop above accept, so a new verb or option has to
// be added here too.
const char* UsageText() {
  return "usage: kalvanectl [-s] [-o] [-j] [-e] [-t SECONDS] VERB [SPECIFIER [of SPECIFIER]...]\n"
         "                  [to VALUE] [with NAME=VALUE [and NAME=VALUE]...]\n"
         "       kalvanectl [-j] [-t SECONDS] list | show NAME | calendar TRIGGER [-n N]\n"
         "                  | run NAME | stop NAME [--kill-after SECONDS]\n"
         "                  | log NAME [-f] [-n LINES] | history NAME\n"
         "       kalvanectl dump FILE\n"
         "       kalvanectl --version\n"
         "\n"
         "Talks to kalvane, the per-user application that keeps a library of shell\n"
         "Commands and runs them. Its own verbs print for people:\n"
         "\n"
         "  list                  every Command: state, Trigger in words, next and last start\n"
         "  show NAME             one Command: status, Fields, next starts, last runs\n"
         "  calendar TRIGGER      how a Trigger is read and when it starts (-n N starts)\n"
         "  run NAME, stop NAME   start or stop a run (--kill-after SECONDS: then SIGKILL)\n"
         "  log NAME              the recent output (-n LINES; -f follows it)\n"
         "  history NAME          the last runs: start, duration, exit code\n"
         "\n"
         "Everything else is a scripting request in the syntax of the hey tool\n"
         "(without hey's target argument), printed as hey prints replies.\n"
         "\n"
         "VERB       get, set, do, count, create, delete, getsuites, quit, save,\n"
         "           or a what code: one the platform names (PCRT) or quoted ('abcd')\n"
         "SPECIFIER  PROPERTY, PROPERTY NAME, PROPERTY INDEX, PROPERTY -INDEX\n"
         "           (counted from the end), PROPERTY [INDEX], PROPERTY [N to M];\n"
         "           a name made of digits is written '\"42\"'\n"
         "VALUE      5 (int32), 2.5 (float), true/false (bool), otherwise a string;\n"
         "           int8(..) int16(..) int32(..) int64(..) bool(..) float(..)\n"
         "           double(..) BPoint(x,y) BRect(l,t,r,b) rgb_color(r,g,b,a)\n"
         "           file(PATH) give other types; '\"...\"' always gives a string\n"
         "\n"
         "The objects:\n"
         "  Command   a shell command line built from its Template   Command NAME\n"
         "  Field     a named Value the Template uses               Field NAME of Command NAME\n"
         "  Trigger   when it starts: a time (day of week, month, day of month,\n"
         "            hour, minute: crontab's order reversed), @Launch, the name\n"
         "            of another Command, or empty (only when asked)\n"
         "  Log       the output since it was last read (reading empties it)\n"
         "  Run       the running process: do starts it, delete stops it\n"
         "  Edit      changes are made while editing: create starts, do finishes,\n"
         "            delete cancels\n"
         "\n"
         "Most used requests:\n"
         "  kalvanectl create Command with name=Backup and model='Dated Backup'\n"
         "  kalvanectl set Value of Field 'Backup Folder' of Command Backup to ~/backups\n"
         "  kalvanectl set Trigger of Command Backup to '* * * 3 0'    (3:00 daily)\n"
         "  kalvanectl do Edit of Command Backup                       (finish editing)\n"
         "  kalvanectl create Edit of Command Backup                   (edit again)\n"
         "  kalvanectl create Field of Command Backup with name=Target\n"
         "  kalvanectl get Template of Command Backup\n"
         "  kalvanectl delete Command Backup                           (while editing)\n"
         "  kalvanectl getsuites of Command Backup                     (every request)\n"
         "  kalvanectl quit\n"
         "\n"
         "  -s              print nothing; only the exit status tells\n"
         "  -o              print only the value of the reply's \"result\"\n"
         "  -j, --json      print the reply as JSON\n"
         "  -e              a reply carrying \"error\" exits 1, its message on standard error\n"
         "                  (kalvanectl's own verbs always do so)\n"
         "  -t SECONDS      give up when no reply came in time (hey waits forever)\n"
         "  --version       print the version\n"
         "\n"
         "Where kalvanectl differs from hey: the word after \"to\" always fills \"data\",\n"
         "even when it holds \"=\"; a type prefix counts only with a bracket after it\n"
         "(file.txt stays a string); create keeps the specifiers after its property;\n"
         "a word in brackets must be an index or range; an unknown verb is refused.\n"
         "\n"
         "Exit status: 0 for a reply that is not an error; 1 for an error reply, a\n"
         "request that cannot be read, or an application that does not answer;\n"
         "2 for a misused command line of kalvanectl's own verbs or options.\n";
}
