// Times the start-up of the application with the settings file the
// environment holds: from spawning it to its first answer to "get Serial",
// against reading the settings file's bytes (from the page cache, as the
// application meets it). Three start-ups; medians.
//   bench-start-timer FIGURE -- PROGRAM...
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Client.h"
#include "EchoServer.h"
#include "Figures.h"
#include "app/SettingsDirectory.h"
#include "app/SettingsFormat.h"
#include "app/SocketPath.h"

extern char** environ;

namespace {

constexpr int kRounds = 3;
constexpr double kGiveUpSeconds = 60;

// Seconds to read the whole file, or a negative number when it cannot be.
double ReadTime(const std::string& Path) {
  double Start = Now();
  int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return -1;
  std::vector<char> Buffer(1 << 20);
  while (read(Fd, Buffer.data(), Buffer.size()) > 0) {
  }
  close(Fd);
  return Now() - Start;
}

bool Answers(const std::string& SocketPath) {
  int Fd = ConnectUnixSocket(SocketPath);
  if (Fd < 0) return false;
  BMessage Request(B_GET_PROPERTY), Reply;
  Request.AddSpecifier("Serial");
  bool Answered = Problem(RoundTrip(Fd, Request, &Reply), Reply).empty();
  close(Fd);
  return Answered;
}

// Seconds from spawn to the first answer, or a negative number.
double StartTime(std::vector<char*>& Argv, const std::string& SocketPath) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  double Start = Now();
  pid_t Child;
  int Failed = posix_spawn(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Failed != 0) return -1;
  double Took = -1;
  while (Now() - Start < kGiveUpSeconds) {
    if (Answers(SocketPath)) {
      Took = Now() - Start;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  kill(Child, SIGKILL);  // nothing changed, so nothing is lost
  waitpid(Child, nullptr, 0);
  return Took;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
    std::fprintf(stderr, "usage: bench-start-timer FIGURE -- PROGRAM...\n");
    return 2;
  }
  const char* Figure = argv[1];
  std::vector<char*> Argv(argv + 3, argv + argc);
  Argv.push_back(nullptr);
  std::string Folder;
  if (socket_folder_for("application/kalvane", &Folder) != B_OK) {
    PrintMissingFigure(Figure, "no socket folder");
    return 1;
  }
  const std::string SocketPath = socket_path_in(Folder);
  const std::string SettingsPath = FindSettingsDirectoryPath() + "/" + kSettingsFileName;

  std::vector<double> Starts, Reads;
  for (int Round = 0; Round < kRounds; Round++) {
    Reads.push_back(ReadTime(SettingsPath));
    Starts.push_back(StartTime(Argv, SocketPath));
    if (Starts.back() < 0 || Reads.back() < 0) {
      PrintMissingFigure(Figure, "the program did not answer, or the file does not read");
      return 1;
    }
  }
  PrintRatioFigure(Figure, Median(Starts), Median(Reads), 5);
  return 0;
}
