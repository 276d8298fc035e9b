#include "cmdline/ShellHelpers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/StdFilesLock.h"
#include "exec/ExitStatusFromWait.h"
#include "support/Errors.h"

extern char** environ;

namespace {

const size_t kReadChunkSize = 4096;

// Holds the standard-handle lock, when there is one, for its lifetime.
class StdFilesLockHolder {
 public:
  StdFilesLockHolder() : m_LockPntr(g_LockStdFilesPntr) {
    if (m_LockPntr != nullptr) m_LockPntr->Lock();
  }
  ~StdFilesLockHolder() {
    if (m_LockPntr != nullptr) m_LockPntr->Unlock();
  }

 private:
  BLocker* m_LockPntr;
};

// Starts "/bin/sh -c CommandLine" in a process group of its own, with
// /dev/null as standard input and OutputFd as standard output. Standard
// error is the application's. Returns 0 or an errno value.
int SpawnShell(pid_t* ChildPntr, int OutputFd, const char* CommandLine) {
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attributes;
  posix_spawn_file_actions_init(&Actions);
  posix_spawnattr_init(&Attributes);

  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&Actions, OutputFd, 1);

  // Own process group; and the shell starts with no blocked signals and the
  // default handling of those the application takes over for itself.
  sigset_t NoSignals, DefaultSignals;
  sigemptyset(&NoSignals);
  sigemptyset(&DefaultSignals);
  sigaddset(&DefaultSignals, SIGINT);
  sigaddset(&DefaultSignals, SIGTERM);
  sigaddset(&DefaultSignals, SIGPIPE);
  posix_spawnattr_setpgroup(&Attributes, 0);
  posix_spawnattr_setsigmask(&Attributes, &NoSignals);
  posix_spawnattr_setsigdefault(&Attributes, &DefaultSignals);
  posix_spawnattr_setflags(&Attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  char* const Arguments[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                             const_cast<char*>(CommandLine), nullptr};
  int Result = posix_spawn(ChildPntr, "/bin/sh", &Actions, &Attributes, Arguments, environ);

  posix_spawnattr_destroy(&Attributes);
  posix_spawn_file_actions_destroy(&Actions);
  return Result;
}

void ReadAll(int Fd, std::string& Output) {
  char Chunk[kReadChunkSize];
  while (true) {
    ssize_t Count = read(Fd, Chunk, sizeof Chunk);
    if (Count < 0 && errno == EINTR) continue;
    if (Count <= 0) return;
    Output.append(Chunk, (size_t)Count);
  }
}

// The shell's exit status; 0 when it cannot be waited for.
int WaitForExit(pid_t Child) {
  int WaitStatus = 0;
  while (waitpid(Child, &WaitStatus, 0) < 0)
    if (errno != EINTR) return 0;
  return ExitStatusFromWait(WaitStatus);
}

}  // namespace

int RunCLIString(std::string& Output, const char* CommandLine) {
  Output.clear();
  if (CommandLine == nullptr) CommandLine = "";

  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0) return StatusFromErrno(errno);

  // Launch under the standard-handle lock; the parent keeps no writer, so
  // the read below ends when the command's last writer closes.
  pid_t Child = -1;
  status_t Status;
  {
    StdFilesLockHolder Lock;
    Status = StatusFromErrno(SpawnShell(&Child, Pipe[1], CommandLine));
    close(Pipe[1]);
  }

  if (Status == B_OK) ReadAll(Pipe[0], Output);
  close(Pipe[0]);

  if (Status != B_OK) {
    printf("RunCLIString: Failed to start /bin/sh, code %08X (%s).  Was trying to evaluate \"%s\".\n",
           (unsigned)Status, StatusText(Status).c_str(), CommandLine);
    fflush(stdout);
    return Status;
  }
  return WaitForExit(Child);
}

void ExpandDateFormat(std::string& Output, const char* DateFormat, const char* DateOffset) {
  std::string Format = DateFormat == nullptr ? "" : DateFormat;
  std::string Offset = DateOffset == nullptr ? "" : DateOffset;
  SafeEscape(Format);
  SafeEscape(Offset);

  std::string CommandLine = "date ";
  if (!Offset.empty()) CommandLine += "\"--date=" + Offset + "\" ";
  CommandLine += "\"+" + Format + "\" | tr -d \"\\n\"";
  RunCLIString(Output, CommandLine.c_str());
}

void SafeEscape(std::string& TheString) {
  std::string Result;
  Result.reserve(TheString.size() * 2);
  for (char c : TheString) {
    if (c == '$' || c == '"' || c == '\\' || c == '`') Result += '\\';
    Result += c;
  }
  TheString = Result;
}
