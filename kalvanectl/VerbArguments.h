// The words after one of kalvanectl's own verbs.
#pragma once

#include <string>
#include <vector>

#include "support/SupportDefs.h"

struct VerbArguments {
  std::string name;       // the Command, or calendar's Trigger
  int32 count = 5;        // calendar -n N: how many starts
  int32 lines = -1;       // log -n LINES: the last lines only
  bool follow = false;    // log -f
  int32 killAfter = -1;   // stop --kill-after SECONDS
};

// Reads the words of verb ("list", "show", ...); a word "--" ends the
// options, so that a name may start with "-". On failure error gets the
// line to print; every failure is a misuse of the command line.
status_t ParseVerbArguments(const std::string& verb, const std::vector<std::string>& words,
                            VerbArguments* arguments, std::string* error);
