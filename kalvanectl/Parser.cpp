#include "Parser.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

#include "Values.h"

namespace {

struct Verb {
  const char* word;
  uint32 what;
};

const Verb kVerbs[] = {
    {"do", B_EXECUTE_PROPERTY},      {"get", B_GET_PROPERTY},
    {"set", B_SET_PROPERTY},         {"count", B_COUNT_PROPERTIES},
    {"create", B_CREATE_PROPERTY},   {"delete", B_DELETE_PROPERTY},
    {"getsuites", B_GET_SUPPORTED_SUITES}, {"quit", B_QUIT_REQUESTED},
    {"save", B_SAVE_REQUESTED},
};

bool Is(const std::string& word, const char* keyword) {
  return strcasecmp(word.c_str(), keyword) == 0;
}

bool AllDigits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int32 ToInt32(const char* text) { return static_cast<int32>(std::strtol(text, nullptr, 10)); }

int32 ToUInt(const char* text) { return static_cast<int32>(std::strtoul(text, nullptr, 10)); }

std::string Quoted(const std::string& word) { return "\"" + word + "\""; }

// PROPERTY -INDEX: the index counted from the end.
status_t AddReverseIndexSpecifier(BMessage* request, const std::string& property, int32 index) {
  BMessage specifier(B_REVERSE_INDEX_SPECIFIER);
  specifier.AddString("property", property.c_str());
  specifier.AddInt32("index", index);
  return request->AddSpecifier(&specifier);
}

// Reads the words of a command line one after another.
class Parser {
 public:
  Parser(const std::vector<std::string>& words, size_t first, CommandLine* line,
         std::string* error)
      : m_Words(words), m_Pos(first), m_Line(line), m_Error(error) {}

  status_t Run(const VerbLookup& lookup);

 private:
  bool More() const { return m_Pos < m_Words.size(); }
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
  bool m_Create = false;
};

status_t Parser::Run(const VerbLookup& lookup) {
  bool literal = false;
  status_t status = ReadVerb(lookup, &literal);
  if (status != B_OK) return status;
  // A literal code followed by exactly one word: that word is a value.
  if (literal && m_Pos + 1 == m_Words.size()) return AddValue(Word(m_Pos), true);

  bool withDone = false;
  status = ReadSpecifiers(&withDone);
  if (status != B_OK || withDone) return status;
  uint32 what = m_Line->request.what;
  if (what == B_SET_PROPERTY) {
    status = ReadValueAfterTo();
  } else if (More() && Is(Word(m_Pos), "to")) {
    m_Pos += 2;  // other verbs ignore the word after "to"
  }
  if (status == B_OK && More() && Is(Word(m_Pos), "with")) status = ReadWithClause();
  return status;
}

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
  if (!word.empty() && word.size() <= 4) {
    uint32 what = 0;
    for (unsigned char c : word) what = (what << 8) | c;
    m_Line->request.what = what;
    return B_OK;
  }
  uint32 what = 0;
  if (word.size() > 4 && lookup && lookup(word, &what)) {
    m_Line->request.what = what;
    return B_OK;
  }
  return Fail("Bad verb (" + Quoted(word) + ")");
}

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
    for (const char* filler : {"of", "the"}) {
      if (Is(property, filler)) {
        if (m_Pos + 1 >= m_Words.size()) return SpecifierError(property);
        property = Word(++m_Pos);
      }
    }
    ++m_Pos;
    // A create request names the kind of thing to make, nothing more.
    if (m_Create || !More()) {
      request.AddSpecifier(property.c_str());
      return B_OK;
    }
    const std::string& word = Word(m_Pos);
    if (Is(word, "of")) {
      request.AddSpecifier(property.c_str());
      ++m_Pos;
    } else if (Is(word, "to")) {
      request.AddSpecifier(property.c_str());
      return B_OK;
    } else if (word[0] == '[') {
      status_t status = ReadBracketSpecifier(property, word);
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
status_t Parser::ReadBracketSpecifier(const std::string& property, const std::string& word) {
  BMessage& request = m_Line->request;
  ++m_Pos;
  if (word.size() > 1 && word[1] == '-')
    return AddReverseIndexSpecifier(&request, property, ToUInt(word.c_str() + 2));
  char* end = nullptr;
  int32 index = static_cast<int32>(std::strtoul(word.c_str() + 1, &end, 10));
  if (*end == ']' || !More()) return request.AddSpecifier(property.c_str(), index);
  if (!Is(Word(m_Pos), "to")) return SpecifierError(Word(m_Pos));
  if (m_Pos + 1 >= m_Words.size()) return SpecifierError(Word(m_Pos));
  int32 last = ToUInt(Word(m_Pos + 1).c_str());
  m_Pos += 2;
  int64 range = static_cast<int64>(last) - index;
  return request.AddSpecifier(property.c_str(), index, range > 0 ? static_cast<int32>(range) : 1);
}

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
    if (m_Pos + 1 < m_Words.size() && Is(Word(m_Pos), "and")) {
      ++m_Pos;
      continue;
    }
    return B_OK;  // words after the clause are ignored, as hey does
  }
}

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
  errno = 0;
  char* end = nullptr;
  double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !(seconds > 0) || seconds > 1e9) return false;
  *timeout = static_cast<bigtime_t>(seconds * 1e6);
  return true;
}

}  // namespace

status_t ParseCommandLine(const std::vector<std::string>& words, const VerbLookup& lookup,
                          CommandLine* line, std::string* error) {
  if (!words.empty() && (words[0] == "-h" || words[0] == "--help")) {
    line->help = true;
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
    } else if (word == "-t") {
      if (pos + 1 >= words.size() || !ReadSeconds(words[pos + 1], &line->timeout)) {
        *error = "The option -t needs a number of seconds above 0";
        return B_BAD_VALUE;
      }
      ++pos;
    } else {
      break;
    }
  }
  if (pos < words.size() && words[pos] == "dump") {
    if (pos + 2 != words.size() || words[pos + 1].empty()) {
      *error = "Usage: kalvanectl dump FILE";
      return B_BAD_VALUE;
    }
    line->dumpPath = words[pos + 1];
    return B_OK;
  }
  return Parser(words, pos, line, error).Run(lookup);
}

const char* UsageText() {
  return "usage: kalvanectl [-s] [-o] [-t SECONDS] VERB [SPECIFIER [of SPECIFIER]...]\n"
         "                  [to VALUE] [with NAME=VALUE [and NAME=VALUE]...]\n"
         "       kalvanectl dump FILE\n"
         "\n"
         "Sends one scripting request to kalvane, in the syntax of the hey tool\n"
         "(without hey's target argument), and prints the reply as hey does.\n"
         "\n"
         "VERB       get, set, do, count, create, delete, getsuites, quit, save,\n"
         "           or a what code of up to four characters ('_ABR')\n"
         "SPECIFIER  PROPERTY, PROPERTY NAME, PROPERTY INDEX, PROPERTY -INDEX\n"
         "           (counted from the end), PROPERTY [INDEX], PROPERTY [N to M];\n"
         "           a name made of digits is written '\"42\"'\n"
         "VALUE      5 (int32), 2.5 (float), true/false (bool), otherwise a string;\n"
         "           int8(..) int16(..) int32(..) int64(..) bool(..) float(..)\n"
         "           double(..) BPoint(x,y) BRect(l,t,r,b) rgb_color(r,g,b,a)\n"
         "           file(PATH) give other types; '\"...\"' always gives a string\n"
         "\n"
         "  -s          print nothing; only the exit status tells\n"
         "  -o          print only the value of the reply's \"result\"\n"
         "  -t SECONDS  give up when no reply came in time (hey waits forever)\n"
         "\n"
         "Two of hey's value rules are mended here:\n"
         "  - the word after \"to\" always fills \"data\", even when it holds \"=\"\n"
         "    (hey would take the part before \"=\" as a field name), so\n"
         "    set Template of Command X to 'wget --timeout=300 \"URL\"' works;\n"
         "  - a type prefix counts only with a bracket after it: int32(5) is an\n"
         "    int32, but file.txt and double-check stay strings.\n"
         "\n"
         "Examples:\n"
         "  kalvanectl get Name of Command 0\n"
         "  kalvanectl set Trigger of Command Backup to '* * * 3 0'    (3:00 daily)\n"
         "  kalvanectl create Command with name=Backup and model='Download File(s)'\n"
         "  kalvanectl do Run of Command Backup\n"
         "  kalvanectl quit\n"
         "\n"
         "The exit status is 0 for a reply that is not an error, 1 otherwise.\n";
}
