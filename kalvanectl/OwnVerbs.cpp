#include "OwnVerbs.h"

#include <cstdio>

int RunOwnVerb(const CommandLine& line) {
  std::fprintf(stderr, "kalvanectl: %s is not built yet\n", line.verb.c_str());
  return 1;
}
