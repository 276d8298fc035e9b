/*
 * Runs a shell line and collects what it prints through a pipe, and builds date command lines on
 * top of that. Text from callers is escaped before it is placed between double quotes, then the
 * finished line goes to the shell. Each call blocks until the pipe reaches end of file and the
 * shell has been reaped.
 */
#include "cmdline/ShellHelpers.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "exec/ShellLauncher.h"
#include "support/Errors.h"

namespace {

const size_t kReadChunkSize = 4096;

void ReadAll(int Fd, std::string& Output) {
  char Chunk[kReadChunkSize];
  while (true) {
    ssize_t Count = read(Fd, Chunk, sizeof Chunk);
    if (Count < 0 && errno == EINTR) continue;
    // A read error ends the loop as end of file does, keeping what has arrived.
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

  // The parent keeps no writer, so the read below ends when the command's
  // last writer closes. Standard error stays the application's.
  pid_t Child = -1;
  status_t Status = LaunchShell(CommandLine, Pipe[1], STDERR_FILENO, &Child);
  close(Pipe[1]);

  // Drained before the wait: a child blocked on a full pipe would never exit.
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
  // Offset "1 day ago" with format "%F" gives: date "--date=1 day ago" "+%F" | tr -d "\n"
  if (!Offset.empty()) CommandLine += "\"--date=" + Offset + "\" ";
  CommandLine += "\"+" + Format + "\" | tr -d \"\\n\"";
  RunCLIString(Output, CommandLine.c_str());
}

void SafeEscape(std::string& TheString) {
  std::string Result;
  Result.reserve(TheString.size() * 2);
  // One pass, so added backslashes are not escaped again; a second call would double them.
  for (char c : TheString) {
    if (c == '$' || c == '"' || c == '\\' || c == '`') Result += '\\';
    Result += c;
  }
  TheString = Result;
}
