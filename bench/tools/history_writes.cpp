// Records 1,000 runs (a start and an end each) in a history file that
// already holds runs, between two getppid calls that mark the stretch, so
// that bench/run.sh can count under strace the writes and syncs the
// records cost.
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "Sandbox.h"
#include "exec/RunHistory.h"

int main() {
  Sandbox Home;
  RunHistory History;
  History.Load(Home.Root() + "/History");
  History.RunStarted("Earlier", 1800000000, 0);
  History.RunEnded("Earlier", 1800000005, 0, false, 10, 10);

  syscall(SYS_getppid);
  for (int Run = 0; Run < 1000; Run++) {
    std::string Name = "Command " + std::to_string(Run % 50);
    History.RunStarted(Name, 1800000100 + Run, 0);
    History.RunEnded(Name, 1800000101 + Run, Run % 2, false, 100, 100);
  }
  syscall(SYS_getppid);
  return 0;
}
