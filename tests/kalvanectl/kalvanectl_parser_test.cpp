// kalvanectl's command line: hey's verbs, specifiers and value typing, the
// two mended value rules, options and the parser's errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kalvanectl/Parser.h"
#include "app/CodeNames.h"

namespace {

// A short text for one field value: "int32:5", "string:x", ...
std::string Value(const BMessage& message, const char* name, type_code type, int32 index) {
  // The result of FindData isn't checked, so the name, type and index must belong to a value that
  // exists in the message. Describe ensures this by taking them from GetInfo.
  const void* data = nullptr;
  ssize_t size = 0;
  message.FindData(name, type, index, &data, &size);
  // This buffer serves the floating-point forms. They print with %g, which drops trailing zeros
  // and keeps six significant digits, so 2.50 shows as 2.5 and finer differences don't show.
  char text[128];
  switch (type) {
    case B_STRING_TYPE:
      return std::string("string:") + static_cast<const char*>(data);
    case B_INT8_TYPE:
      return "int8:" + std::to_string(*static_cast<const int8*>(data));
    case B_INT16_TYPE:
      return "int16:" + std::to_string(*static_cast<const int16*>(data));
    case B_INT32_TYPE:
      return "int32:" + std::to_string(*static_cast<const int32*>(data));
    case B_INT64_TYPE:
      return "int64:" + std::to_string(*static_cast<const int64*>(data));
    case B_BOOL_TYPE:
      // The value is read as a byte, so any value other than 0 prints as true. Reading a byte such
      // as 2 through a bool pointer would be undefined.
      return std::string("bool:") + (*static_cast<const uint8*>(data) ? "true" : "false");
    case B_FLOAT_TYPE:
      std::snprintf(text, sizeof text, "float:%g", *static_cast<const float*>(data));
      return text;
    case B_DOUBLE_TYPE:
      std::snprintf(text, sizeof text, "double:%g", *static_cast<const double*>(data));
      return text;
    case B_RECT_TYPE: {
      const float* r = static_cast<const float*>(data);
      std::snprintf(text, sizeof text, "rect:%g,%g,%g,%g", r[0], r[1], r[2], r[3]);
      return text;
    }
    case B_POINT_TYPE: {
      const float* p = static_cast<const float*>(data);
      std::snprintf(text, sizeof text, "point:%g,%g", p[0], p[1]);
      return text;
    }
    default:
      // A type without a case of its own shows only its name and size, as in "B_REF_TYPE:16bytes",
      // so two different values of equal size look the same.
      return code_display_name(type) + ":" + std::to_string(size) + "bytes";
  }
}

// Gives one specifier as a short text: Name for a direct one, Command#0 for an index, Command#-1
// for an index from the end, Command#0+3 for a range and Command"Backup" for a name. The fallbacks
// "?" and -99 make a missing field visible in a failed comparison.
std::string Specifier(const BMessage& specifier) {
  std::string text = specifier.GetString("property", "?");
  switch (specifier.what) {
    case B_DIRECT_SPECIFIER: return text;
    case B_INDEX_SPECIFIER: return text + "#" + std::to_string(specifier.GetInt32("index", -99));
    // The minus sign is added here because the index field itself is expected to be positive:
    // "[-2]" is stored as 2 and prints as #-2. A stored -2 would print as #--2 and fail.
    case B_REVERSE_INDEX_SPECIFIER: return text + "#-" + std::to_string(specifier.GetInt32("index", -99));
    case B_RANGE_SPECIFIER:
      // The number after the plus sign is the range field, not the last index. "[0 to 3]" is
      // expected as 0+3, and "[5 to 2]", which runs backwards, as 5+1.
      return text + "#" + std::to_string(specifier.GetInt32("index", -99)) + "+" +
             std::to_string(specifier.GetInt32("range", -99));
    case B_NAME_SPECIFIER: return text + "\"" + specifier.GetString("name", "?") + "\"";
    default: return text + "?" + std::to_string(specifier.what);
  }
}

// "PGET | Name, Command#0 | data=int32:5": what, specifiers innermost
// first, then the other fields in order.
std::string Describe(const BMessage& request) {
  std::string text = code_display_name(request.what);
  BMessage specifier;
  // The loop needs no count: FindMessage fails at the first index past the last specifier.
  for (int32 i = 0; request.FindMessage("specifiers", i, &specifier) == B_OK; ++i)
    text += (i == 0 ? " | " : ", ") + Specifier(specifier);
  const char* name = nullptr;
  type_code type = 0;
  int32 count = 0;
  // The flag spans both loops, so " | " stands once before the first field and ", " before each
  // later value, even when one name holds several.
  bool first = true;
  // The outer index walks the field names and k walks the values under one name. The specifiers
  // are left out because they are already in the text.
  for (int32 i = 0; request.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; ++i) {
    if (std::string(name) == "specifiers") continue;
    for (int32 k = 0; k < count; ++k) {
      text += (first ? " | " : ", ") + std::string(name) + "=" + Value(request, name, type, k);
      first = false;
    }
  }
  return text;
}

// Knows a single verb, "shelve", and gives it the code that prints as 'SHLV'. For other words it
// returns false and leaves the code untouched, which is how the error cases reach the "unknown
// verb" texts.
bool FakeLookup(const std::string& verb, uint32* what) {
  if (verb != "shelve") return false;
  *what = 0x53484C56;
  return true;
}

// The words are those after the program's name, and the request is the complete text that Describe
// should give.
struct Case {
  std::vector<std::string> words;
  const char* request;
};

TEST(KalvanectlParser, BuildsTheRequestsHeyBuilds) {
  // The rows show how a word becomes a specifier. A bare number is an index, so "0" gives
  // Command#0, while quotation marks force a name, so "\"42\"" gives Command"42". A missing
  // closing quotation mark or bracket is accepted at the end of the words or before the next "of".
  // An empty word counts as index 0.
  const Case cases[] = {
      {{"get", "Name", "of", "Command", "0"}, "B_GET_PROPERTY | Name, Command#0"},
      {{"GET", "Name", "OF", "the", "Command", "0"}, "B_GET_PROPERTY | Name, Command#0"},
      {{"set", "Trigger", "of", "Command", "Backup", "to", "0 3 * * *"},
       "B_SET_PROPERTY | Trigger, Command\"Backup\" | data=string:0 3 * * *"},
      {{"create", "Command", "with", "name=Backup", "and", "model=Download File(s)"},
       "B_CREATE_PROPERTY | Command | name=string:Backup, model=string:Download File(s)"},
      {{"do", "Run", "of", "Command", "[1]"}, "B_EXECUTE_PROPERTY | Run, Command#1"},
      {{"do", "Run", "of", "Command", "-1"}, "B_EXECUTE_PROPERTY | Run, Command#-1"},
      {{"do", "Run", "of", "Command", "[-2]"}, "B_EXECUTE_PROPERTY | Run, Command#-2"},
      {{"get", "Name", "of", "Command", "[0", "to", "3]"}, "B_GET_PROPERTY | Name, Command#0+3"},
      {{"get", "Name", "of", "Command", "[5", "to", "2]"}, "B_GET_PROPERTY | Name, Command#5+1"},
      {{"get", "Name", "of", "Command", "[2"}, "B_GET_PROPERTY | Name, Command#2"},
      // Mended: create keeps the specifiers after its property.
      {{"create", "Field", "of", "Command", "X", "with", "name=Y"},
       "B_CREATE_PROPERTY | Field, Command\"X\" | name=string:Y"},
      {{"create", "Duplicate", "of", "Command", "0", "with", "name=Copy"},
       "B_CREATE_PROPERTY | Duplicate, Command#0 | name=string:Copy"},
      {{"create", "Edit", "of", "Command", "X"}, "B_CREATE_PROPERTY | Edit, Command\"X\""},
      {{"count", "Command"}, "B_COUNT_PROPERTIES | Command"},
      {{"delete", "Command", "\"42\""}, "B_DELETE_PROPERTY | Command\"42\""},
      {{"get", "Value", "of", "Field", "\"URL", "of", "Command", ""},
       "B_GET_PROPERTY | Value, Field\"URL\", Command#0"},
      {{"getsuites"}, "B_GET_SUPPORTED_SUITES"},
      {{"quit"}, "B_QUIT_REQUESTED"},
      {{"save"}, "B_SAVE_REQUESTED"},
      {{"_ABR"}, "B_ABOUT_REQUESTED"},
      {{"'ab'", "x"}, "'ab' | data=string:x"},    // one word after a code: a value
      {{"PCRT", "Edit", "of", "Command", "X"}, "B_CREATE_PROPERTY | Edit, Command\"X\""},
      {{"shelve", "9"}, "'SHLV' | data=int32:9"},  // a longer verb from the value tables
      // hey's traps that stay: a value after set needs "to", and a direct
      // specifier followed by "with" takes "with" as a name.
      {{"set", "Name", "of", "Command", "0", "Backup"}, "B_SET_PROPERTY | Name, Command#0, Backup"},
      {{"do", "Run", "with", "x=1"}, "B_EXECUTE_PROPERTY | Run\"with\", x=1"},
      // Other verbs ignore the word after "to"; a with-clause may follow it.
      {{"do", "Run", "of", "Command", "X", "to", "ignored", "with", "a=1"},
       "B_EXECUTE_PROPERTY | Run, Command\"X\" | a=string:1"},
      // Mended: the to-value always fills "data".
      {{"set", "Template", "of", "Command", "X", "to", "wget --timeout=300 \"URL\""},
       "B_SET_PROPERTY | Template, Command\"X\" | data=string:wget --timeout=300 \"URL\""},
      {{"set", "Name", "of", "Command", "0", "Backup", "to", "x"},
       "B_SET_PROPERTY | Name, Command#0, Backup | data=string:x"},
  };
  // Each row gets a new CommandLine and error text, so nothing that one parse has set can hide a
  // gap in the next.
  for (const Case& c : cases) {
    CommandLine line;
    std::string error;
    ASSERT_EQ(ParseCommandLine(c.words, FakeLookup, &line, &error), B_OK) << c.request << ": " << error;
    // Comparing the whole text also catches a surplus field, a wrong type or specifiers in the
    // wrong order.
    EXPECT_EQ(Describe(line.request), c.request);
  }
}

TEST(KalvanectlParser, ResolutionStartsAtTheOutermostSpecifier) {
  CommandLine line;
  std::string error;
  ASSERT_EQ(ParseCommandLine({"get", "Value", "of", "Field", "F", "of", "Command", "0"}, nullptr,
                             &line, &error), B_OK);
  // The current specifier belongs to a message that has been received, so the freshly built
  // request is marked as delivered before it is asked for one.
  line.request.MarkDelivered(nullptr, false);
  int32 index = -1;
  BMessage specifier;
  int32 what = 0;
  const char* property = nullptr;
  ASSERT_EQ(line.request.GetCurrentSpecifier(&index, &specifier, &what, &property), B_OK);
  // Specifiers are stored innermost first: Value is 0, Field is 1 and Command is 2. Resolution
  // begins with the last, so the application finds the command before the field inside it.
  EXPECT_EQ(index, 2);
  EXPECT_STREQ(property, "Command");
}

// The field is only the last part of the description. The tests put the verb and the specifier X
// in front of it.
struct ValueCase {
  const char* word;
  const char* field;
};

TEST(KalvanectlParser, TypesValuesAsHeyWithTheMends) {
  // An unquoted word made of digits becomes an int32 and one with a point a float, read up to a
  // second point, so "1.2.3" gives 1.2. An empty word and a lone "-" give 0. A plus sign, a
  // hexadecimal prefix or an exponent makes the word a string. A type name casts only when a
  // bracket follows it, which is why "int32" alone stays text.
  const ValueCase toValues[] = {
      {"5", "data=int32:5"},         {"-12", "data=int32:-12"},
      {"2.5", "data=float:2.5"},     {"1.2.3", "data=float:1.2"},
      {"", "data=int32:0"},          {"-", "data=int32:0"},
      {"true", "data=bool:true"},    {"FALSE", "data=bool:false"},
      {"Backup", "data=string:Backup"}, {"\"42\"", "data=string:42"},
      {"\"true\"", "data=string:true"}, {"+5", "data=string:+5"},
      {"0x10", "data=string:0x10"},  {"1e3", "data=string:1e3"},
      {"count=5", "data=string:count=5"},
      {"int32(5)", "data=int32:5"},  {"INT8(-3)", "data=int8:-3"},
      {"int16[300]", "data=int16:300"}, {"int64[10000000000]", "data=int64:10000000000"},
      {"bool(true)", "data=bool:true"}, {"bool(0)", "data=bool:false"},
      {"bool(2)", "data=bool:true"}, {"float(0.5)", "data=float:0.5"},
      {"double(2.25)", "data=double:2.25"}, {"BRect(0,0,300,300)", "data=rect:0,0,300,300"},
      {"BPoint(10 20)", "data=point:10,20"}, {"BPoint(1,2)", "data=point:1,2"},
      // Mended: a prefix without a bracket is just the start of a string.
      {"file.txt", "data=string:file.txt"}, {"double-check", "data=string:double-check"},
      {"boolean", "data=string:boolean"}, {"int32", "data=string:int32"},
  };
  for (const ValueCase& c : toValues) {
    CommandLine line;
    std::string error;
    ASSERT_EQ(ParseCommandLine({"set", "X", "to", c.word}, nullptr, &line, &error), B_OK) << c.word;
    EXPECT_EQ(Describe(line.request), std::string("B_SET_PROPERTY | X | ") + c.field) << c.word;
  }
  // The word is split at its first "=", so "a==b" is the name a with the value "=b". Without a
  // name before it, as in "=x", the whole word goes to "data". A named value stays a string unless
  // it has a cast, so "count=5" is text, while a bare 7 still becomes an int32.
  const ValueCase withValues[] = {
      {"name=Backup", "name=string:Backup"}, {"count=5", "count=string:5"},
      {"count=int32(5)", "count=int32:5"},   {"flag=bool(true)", "flag=bool:true"},
      {"=x", "data=string:=x"},              {"a==b", "a=string:=b"},
      {"q=\"7\"", "q=string:7"},             {"empty=", "empty=string:"},
      {"7", "data=int32:7"},
  };
  for (const ValueCase& c : withValues) {
    CommandLine line;
    std::string error;
    ASSERT_EQ(ParseCommandLine({"create", "X", "with", c.word}, nullptr, &line, &error), B_OK) << c.word;
    EXPECT_EQ(Describe(line.request), std::string("B_CREATE_PROPERTY | X | ") + c.field) << c.word;
  }
}

TEST(KalvanectlParser, FileValuesAddARefTwice) {
  CommandLine line;
  std::string error;
  ASSERT_EQ(ParseCommandLine({"set", "X", "to", "file(/tmp)"}, nullptr, &line, &error), B_OK);
  // One file word has to fill both "refs" and "data". The path must exist where the test runs,
  // because a missing one is refused with "File not found!".
  EXPECT_EQ(Describe(line.request), "B_SET_PROPERTY | X | refs=B_REF_TYPE:16bytes, data=B_REF_TYPE:16bytes");
}

TEST(KalvanectlParser, Options) {
  CommandLine line;
  std::string error;
  // The options stand before the verb, and -O is given in upper case to show that it sets
  // onlyResult too.
  ASSERT_EQ(ParseCommandLine({"-s", "-O", "-t", "2.5", "get", "X"}, nullptr, &line, &error), B_OK);
  EXPECT_TRUE(line.silent);
  EXPECT_TRUE(line.onlyResult);
  // The timeout is kept in microseconds: 2.5 seconds times 1,000,000.
  EXPECT_EQ(line.timeout, 2500000);
  EXPECT_EQ(Describe(line.request), "B_GET_PROPERTY | X");

  CommandLine help;
  // Asking for help or the version succeeds without a verb, while -s alone is an error, as the
  // first rows of ErrorsNameTheWord show.
  ASSERT_EQ(ParseCommandLine({"--help"}, nullptr, &help, &error), B_OK);
  EXPECT_TRUE(help.help);
  CommandLine version;
  ASSERT_EQ(ParseCommandLine({"--version"}, nullptr, &version, &error), B_OK);
  EXPECT_TRUE(version.version);
  CommandLine json;
  ASSERT_EQ(ParseCommandLine({"--json", "-e", "get", "X"}, nullptr, &json, &error), B_OK);
  EXPECT_TRUE(json.json && json.errorsFail);
  // kalvanectl's own verbs keep their words for themselves.
  CommandLine own;
  ASSERT_EQ(ParseCommandLine({"-j", "log", "Backup", "-f"}, nullptr, &own, &error), B_OK);
  EXPECT_EQ(own.verb, "log");
  // The -j before the verb is an option of kalvanectl, but the -f after it has to arrive unread in
  // verbWords.
  EXPECT_EQ(own.verbWords, (std::vector<std::string>{"Backup", "-f"}));
  CommandLine dump;
  ASSERT_EQ(ParseCommandLine({"dump", "settings"}, nullptr, &dump, &error), B_OK);
  EXPECT_EQ(dump.dumpPath, "settings");
}

// The error is the parser's bare text. The "kalvanectl: " that a user sees in front of it is not
// part of what ParseCommandLine returns.
struct ErrorCase {
  std::vector<std::string> words;
  const char* error;
};

TEST(KalvanectlParser, ErrorsNameTheWord) {
  // A syntax error names the word at which reading stopped: "[0 x" names x, and "[0 to" with
  // nothing after it names "to". A suggestion appears only for a near miss, so "lsit" leads to
  // "list" and "frobnicate" to none. Zero and a word that isn't a number share one text for -t,
  // since both fail the same condition.
  const ErrorCase cases[] = {
      {{}, "Cannot find the verb!"},
      {{"-s"}, "Cannot find the verb!"},
      {{"get", "of"}, "Bad specifier syntax! (could not read \"of\")"},
      {{"get", "Name", "of", "the"}, "Bad specifier syntax! (could not read \"the\")"},
      {{"get", "Name", "of", "Command", "[0", "x"}, "Bad specifier syntax! (could not read \"x\")"},
      {{"get", "Name", "of", "Command", "[0", "to"}, "Bad specifier syntax! (could not read \"to\")"},
      // Mended: a word in brackets is an index or a range, nothing else.
      {{"delete", "Command", "[x"}, "Bad specifier syntax! (could not read \"[x\")"},
      {{"delete", "Command", "[]"}, "Bad specifier syntax! (could not read \"[]\")"},
      {{"get", "Name", "of", "Command", "[1x]"}, "Bad specifier syntax! (could not read \"[1x]\")"},
      {{"get", "Name", "of", "Command", "[0", "to", "z]"}, "Bad specifier syntax! (could not read \"z]\")"},
      // Mended: a mistyped verb is refused, never sent as a code.
      {{"frobnicate"}, "unknown verb \"frobnicate\"; kalvanectl --help lists the verbs, and a what code is written 'abcd'"},
      {{"lsit"}, "unknown verb \"lsit\" (did you mean \"list\"?); kalvanectl --help lists the verbs, and a what code is written 'abcd'"},
      {{"gte", "Name"}, "unknown verb \"gte\" (did you mean \"get\"?); kalvanectl --help lists the verbs, and a what code is written 'abcd'"},
      {{"help"}, "unknown verb \"help\" (did you mean \"--help\"?); kalvanectl --help lists the verbs, and a what code is written 'abcd'"},
      {{"--frob", "get", "X"}, "unknown option --frob; kalvanectl --help lists the options"},
      {{"let", "Window", "0", "do", "get", "Title"}, "The verb \"let\" is not supported by kalvanectl"},
      {{"set", "X", "to"}, "Invalid 'to...' value format! (nothing after \"to\")"},
      {{"create", "X", "with"}, "Invalid 'with...' value format! (nothing after \"with\")"},
      {{"set", "X", "to", "file(/no/such/file)"}, "File not found! (\"file(/no/such/file)\")"},
      {{"-t", "0", "get", "X"}, "The option -t needs a number of seconds above 0"},
      {{"-t", "soon", "get", "X"}, "The option -t needs a number of seconds above 0"},
      {{"dump"}, "Usage: kalvanectl dump FILE"},
      {{"dump", ""}, "Usage: kalvanectl dump FILE"},
  };
  for (const ErrorCase& c : cases) {
    // The error text starts out empty in each row, so a message left by an earlier row can't
    // satisfy the comparison.
    CommandLine line;
    std::string error;
    // This check doesn't end the test, so the message is still compared when the status is wrong
    // and the remaining rows still run.
    EXPECT_NE(ParseCommandLine(c.words, FakeLookup, &line, &error), B_OK) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
