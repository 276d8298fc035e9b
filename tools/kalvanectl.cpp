// kalvanectl: the command-line client. For now it only dumps message files.
#include <cstdio>
#include <cstring>

#include "tools/Dump.h"

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "dump") == 0)
    return DumpFile(argv[2]);
  if (argc >= 2 && strcmp(argv[1], "dump") == 0) {
    fprintf(stderr, "kalvanectl: usage: kalvanectl dump FILE\n");
    return 1;
  }
  fprintf(stderr, "kalvanectl: not yet: only \"kalvanectl dump FILE\" is available\n");
  return 1;
}
