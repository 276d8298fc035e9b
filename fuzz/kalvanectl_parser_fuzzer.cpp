// Feeds arbitrary command lines to kalvanectl's parser: the input is split
// into words at NUL bytes. Whatever the parser accepts must flatten and
// read back, and the words of kalvanectl's own verbs must be read or
// refused; whatever is refused must say why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kalvanectl/Parser.h"
#include "kalvanectl/VerbArguments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      words.emplace_back();
    else
      words.back().push_back(static_cast<char>(data[i]));
  }
  if (words.size() > 64) return 0;

  VerbLookup lookup = [](const std::string& verb, uint32* what) {
    if (verb != "shelve") return false;
    *what = 0x53484C56;
    return true;
  };
  CommandLine line;
  std::string error;
  if (ParseCommandLine(words, lookup, &line, &error) != B_OK) {
    if (error.empty()) abort();
    return 0;
  }
  if (!line.verb.empty()) {
    VerbArguments arguments;
    if (ParseVerbArguments(line.verb, line.verbWords, &arguments, &error) != B_OK && error.empty())
      abort();
    return 0;
  }
  std::string flat;
  if (line.request.Flatten(&flat) != B_OK) abort();
  BMessage copy;
  if (copy.Unflatten(flat.data(), flat.size()) != B_OK) abort();
  return 0;
}
