// A Field's name in a command line, with the suffix words written after
// it, is replaced by the Field's Value transformed by those suffixes.

#include <cstring>
#include <string>

#include "cmdline/AsWords.h"
#include "cmdline/CommandLineLimit.h"
#include "cmdline/ShellHelpers.h"
#include "cmdline/URLConverter.h"
#include "model/Field.h"

namespace {

// Each Field name is substituted at most this many times per line, which
// also ends the repetition when a Value contains the Field's own name.
const int kMaximumPasses = 200;

struct SuffixesFound {
  bool m_Found[AS_MAX] = {};
  std::string m_UserDataKey;
};

bool WordIsAt(const std::string& Text, size_t Position, const char* Word) {
  return Text.compare(Position, strlen(Word), Word) == 0;
}

// Steps over the suffix words that follow the name, trying them in table
// order again after each match, and returns the position after the last.
size_t ScanSuffixes(const std::string& CommandLine, size_t Position, SuffixesFound& Found) {
  bool MatchedOne = true;
  while (MatchedOne) {
    MatchedOne = false;
    for (int Suffix = 0; Suffix < AS_MAX; Suffix++) {
      if (!WordIsAt(CommandLine, Position, AsWords[Suffix]))
        continue;
      Found.m_Found[Suffix] = true;
      Position += strlen(AsWords[Suffix]);
      if (Suffix == AS_USERDATA) {
        // The key runs to the next ")"; without one it is empty and the
        // rest of the line stays in place.
        size_t ClosePosition = CommandLine.find(')', Position);
        if (ClosePosition == std::string::npos) {
          Found.m_UserDataKey.clear();
        } else {
          Found.m_UserDataKey = CommandLine.substr(Position, ClosePosition - Position);
          Position = ClosePosition + 1;
        }
      }
      MatchedOne = true;
      break;
    }
  }
  return Position;
}

// A text "+FORMAT" becomes what the date command prints for FORMAT at the
// Field's date offset. Returns false, leaving the text alone, when it does
// not begin with "+" or the date command printed nothing.
bool ExpandDatedText(const Field& TheField, std::string& Text) {
  if (Text.empty() || Text[0] != '+')
    return false;
  std::string Result;
  ExpandDateFormat(Result, Text.c_str() + 1, TheField.UserDataGetString(g_KeyDateOffset, nullptr, 0));
  if (Result.empty())
    return false;
  Text = Result;
  return true;
}

// A dated file name and a dated path are expanded each on its own; the URL
// is joined again only when one of them changed.
void ExpandDatedURL(const Field& TheField, std::string& Value) {
  URLConverter Parts;
  Parts.FromString(Value.c_str());
  bool Replaced = false;
  for (URLConverter::URLElementTypeEnum Element :
       {URLConverter::UET_FILENAME, URLConverter::UET_PATH}) {
    std::string Text = Parts.GetValue(Element);
    if (ExpandDatedText(TheField, Text)) {
      Parts.SetValue(Element, Text.c_str());
      Replaced = true;
    }
  }
  if (Replaced)
    Parts.ToString(Value);
}

// -u "USER" -p "PASSWORD" "HOST" "DIRECTORY", each part escaped.
void ConvertToNCFTPArguments(std::string& Value) {
  URLConverter Parts;
  Parts.FromString(Value.c_str());
  auto Quoted = [&Parts](URLConverter::URLElementTypeEnum Element) {
    std::string Text = Parts.GetValue(Element);
    SafeEscape(Text);
    return "\"" + Text + "\"";
  };
  Value = "-u " + Quoted(URLConverter::UET_USERNAME) + " -p " +
          Quoted(URLConverter::UET_PASSWORD) + " " + Quoted(URLConverter::UET_ADDRESS) + " " +
          Quoted(URLConverter::UET_PATH);
}

// The found suffixes act in the fixed order of the table, whatever order
// they were written in.
std::string TransformedValue(const Field& TheField, const SuffixesFound& Found) {
  std::string Value = TheField.m_Value;
  if (Found.m_Found[AS_USERDATA])
    Value = TheField.UserDataGetString(Found.m_UserDataKey.c_str(), nullptr, 0);
  if (Found.m_Found[AS_DIR]) {
    size_t LastSlash = Value.rfind('/');
    Value = LastSlash == std::string::npos ? std::string() : Value.substr(0, LastSlash + 1);
  }
  if (Found.m_Found[AS_NAME]) {
    size_t LastSlash = Value.rfind('/');
    if (LastSlash != std::string::npos)
      Value.erase(0, LastSlash + 1);
  }
  if (Found.m_Found[AS_DATED_STRING])
    ExpandDatedText(TheField, Value);
  if (Found.m_Found[AS_DATED_URL])
    ExpandDatedURL(TheField, Value);
  if (Found.m_Found[AS_NCFTP])
    ConvertToNCFTPArguments(Value);
  if (Found.m_Found[AS_SAFE])
    SafeEscape(Value);
  return Value;
}

}  // namespace

bool Field::ExpandMagicWords(std::string& CommandLine) {
  const char* NamePntr = Name();
  // An empty name would be "found" at every position.
  if (NamePntr == nullptr || NamePntr[0] == 0)
    return true;

  for (int Pass = 0; Pass < kMaximumPasses; Pass++) {
    size_t Start = CommandLine.find(NamePntr);
    if (Start == std::string::npos)
      return true;
    SuffixesFound Found;
    size_t End = ScanSuffixes(CommandLine, Start + strlen(NamePntr), Found);
    std::string Value = TransformedValue(*this, Found);
    if (CommandLine.size() - (End - Start) + Value.size() > kLongestCommandLine)
      return false;
    CommandLine.replace(Start, End - Start, Value);
  }
  return true;
}
