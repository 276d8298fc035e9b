// Times whole processes: runs a baseline program and a subject program in
// turn, ROUNDS times each, and prints the figure of the subject's median
// time against the baseline's.
//   bench-spawn-timer ROUNDS BOUND FIGURE -- BASELINE... -- SUBJECT...
// BOUND is the highest ratio the target allows (0: no target). The
// programs' output goes to /dev/null; a subject that fails is reported.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Client.h"
#include "Figures.h"

extern char** environ;

namespace {

// Seconds the program took from spawn to exit, or a negative number when
// it could not start or did not exit with 0.
double TimeOnce(std::vector<char*>& Argv) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  double Start = Now();
  pid_t Child;
  int Failed = posix_spawn(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Failed != 0) return -1;
  int Status = 0;
  waitpid(Child, &Status, 0);
  double Took = Now() - Start;
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? Took : -1;
}


}  // namespace

int main(int argc, char** argv) {
  std::vector<std::vector<char*>> Programs;
  for (int Index = 4; Index < argc; Index++) {
    if (std::strcmp(argv[Index], "--") == 0) {
      Programs.emplace_back();
      continue;
    }
    if (!Programs.empty()) Programs.back().push_back(argv[Index]);
  }
  if (argc < 4 || Programs.size() != 2 || Programs[0].empty() || Programs[1].empty()) {
    std::fprintf(stderr, "usage: bench-spawn-timer ROUNDS BOUND FIGURE -- BASELINE... -- SUBJECT...\n");
    return 2;
  }
  for (auto& Program : Programs) Program.push_back(nullptr);
  int Rounds = std::max(1, std::atoi(argv[1]));
  double Bound = std::atof(argv[2]);
  const char* Figure = argv[3];

  std::vector<double> BaselineTimes, SubjectTimes;
  for (int Round = 0; Round < Rounds; Round++) {
    double Baseline = TimeOnce(Programs[0]);
    double Subject = TimeOnce(Programs[1]);
    if (Baseline < 0 || Subject < 0) {
      PrintMissingFigure(Figure, std::string(Baseline < 0 ? Programs[0][0] : Programs[1][0]) +
                                     " failed");
      return 1;
    }
    BaselineTimes.push_back(Baseline);
    SubjectTimes.push_back(Subject);
  }
  PrintRatioFigure(Figure, Median(SubjectTimes), Median(BaselineTimes), Bound);
  return 0;
}
