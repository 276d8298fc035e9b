// The kalvanectl command line, in the hey tool's syntax without its target:
//   [-s] [-o] [-t SECONDS] VERB [SPECIFIER [of SPECIFIER]...] [to VALUE]
//   [with NAME=VALUE [and NAME=VALUE]...]
// turned into the request message.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/Message.h"

struct CommandLine {
  bool silent = false;      // -s: print nothing
  bool onlyResult = false;  // -o: print only the "result" value
  bigtime_t timeout = B_INFINITE_TIMEOUT;  // -t SECONDS
  bool help = false;        // -h or --help
  std::string dumpPath;     // dump FILE
  BMessage request;
};

// Looks a verb longer than four characters up among the application's
// value tables; false when none has that name.
using VerbLookup = std::function<bool(const std::string& verb, uint32* what)>;

// Fills line from the words after the program name. On failure error gets
// the line to print (it names the word that could not be read).
status_t ParseCommandLine(const std::vector<std::string>& words, const VerbLookup& lookup,
                          CommandLine* line, std::string* error);

// The usage text.
const char* UsageText();
