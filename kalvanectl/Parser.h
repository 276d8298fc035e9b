// The kalvanectl command line, in the hey tool's syntax without its target:
//   [-s] [-o] [-j] [-e] [-t SECONDS] VERB [SPECIFIER [of SPECIFIER]...]
//   [to VALUE] [with NAME=VALUE [and NAME=VALUE]...]
// turned into the request message, or one of kalvanectl's own verbs
// (list, show, calendar, run, stop, log, history) with its words.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/Message.h"

struct CommandLine {
  bool silent = false;      // -s: print nothing
  bool onlyResult = false;  // -o: print only the "result" value
  bigtime_t timeout = B_INFINITE_TIMEOUT;  // -t SECONDS
  bool json = false;        // -j, --json: print replies as JSON
  bool errorsFail = false;  // -e: a reply carrying "error" is a failure
  bool help = false;        // -h or --help
  bool version = false;     // --version
  std::string dumpPath;     // dump FILE
  // One of kalvanectl's own verbs, and the words after it.
  std::string verb;
  std::vector<std::string> verbWords;
  BMessage request;
  // Set with a failure that is a misuse of the command line (exit status 2)
  // rather than a request that cannot be read (1).
  bool usageError = false;
};

// Looks a verb longer than four characters up among the application's
// value tables by name, or a shorter one by its code; false when none has
// that name or code.
using VerbLookup = std::function<bool(const std::string& verb, uint32* what)>;

// Fills line from the words after the program name. On failure error gets
// the line to print (it names the word that could not be read).
status_t ParseCommandLine(const std::vector<std::string>& words, const VerbLookup& lookup,
                          CommandLine* line, std::string* error);

// Whether the word is one of kalvanectl's own verbs.
bool IsOwnVerb(const std::string& word);

// The usage text.
const char* UsageText();

// The verb nearest to a mistyped word, or empty when none is near.
std::string NearestVerb(const std::string& word);
