/*
 * Starts programs with posix_spawnp, waits for them by polling waitpid, and collects what they
 * print through two pipes. RunProgram builds on the other two functions and gives reading and exit
 * one common deadline; a program that passes it is killed and reaped, and the output read so far
 * is kept.
 */
#include "support/Program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "support/WaitUntil.h"

extern char** environ;

namespace {

// The pointers lead into Strings, which must stay alive and unchanged while they are used. The
// null at the end is what the spawn call needs to find the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& Strings) {
  std::vector<char*> Result;
  for (std::string& Text : Strings) Result.push_back(Text.data());
  Result.push_back(nullptr);
  return Result;
}

// A program killed by signal 9 gives 137, as in a shell.
int ExitCodeOf(int Status) {
  if (WIFEXITED(Status)) return WEXITSTATUS(Status);
  if (WIFSIGNALED(Status)) return 128 + WTERMSIG(Status);
  return -1;
}

}  // namespace

pid_t StartProgram(const std::vector<std::string>& Arguments, int OutputFd, int ErrorFd,
                   const std::optional<std::vector<std::string>>& Environment) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  // The copies on 1 and 2 stay open across the exec, while the pipe ends made with O_CLOEXEC close
  // in the program.
  posix_spawn_file_actions_adddup2(&Actions, OutputFd, 1);
  posix_spawn_file_actions_adddup2(&Actions, ErrorFd, 2);
  std::vector<std::string> ArgumentCopy = Arguments;
  std::vector<char*> Argv = Pointers(ArgumentCopy);
  std::vector<std::string> EnvironmentCopy = Environment.value_or(std::vector<std::string>());
  std::vector<char*> Envp = Pointers(EnvironmentCopy);
  pid_t Pid = -1;
  if (posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(),
                   Environment ? Envp.data() : environ) != 0)
    Pid = -1;
  posix_spawn_file_actions_destroy(&Actions);
  return Pid;
}

int WaitForExit(pid_t Pid, double Seconds) {
  int Status = 0;
  // waitpid gives 0 while the program runs, so the check repeats. Success reaps the process, after
  // which Pid must not be waited for again.
  if (!WaitUntil([&] { return waitpid(Pid, &Status, WNOHANG) == Pid; }, Seconds)) return -1;
  return ExitCodeOf(Status);
}

ProgramResult RunProgram(const std::vector<std::string>& Arguments,
                         const std::optional<std::vector<std::string>>& Environment,
                         double Seconds) {
  ProgramResult Result;
  int OutputPipe[2], ErrorPipe[2];
  if (pipe2(OutputPipe, O_CLOEXEC) != 0) return Result;
  if (pipe2(ErrorPipe, O_CLOEXEC) != 0) {
    close(OutputPipe[0]);
    close(OutputPipe[1]);
    return Result;
  }
  pid_t Pid = StartProgram(Arguments, OutputPipe[1], ErrorPipe[1], Environment);
  // While the parent holds a write end open, its pipe never reports end of file and the loop below
  // would run into the deadline.
  close(OutputPipe[1]);
  close(ErrorPipe[1]);

  // Both pipes are read together, so that neither fills up and stalls it.
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  pollfd Pipes[2] = {{OutputPipe[0], POLLIN, 0}, {ErrorPipe[0], POLLIN, 0}};
  std::string* Texts[2] = {&Result.Output, &Result.Errors};
  bool TimedOut = false;
  while (Pid > 0 && (Pipes[0].fd >= 0 || Pipes[1].fd >= 0)) {
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    int Ready = Left.count() > 0 ? poll(Pipes, 2, static_cast<int>(Left.count())) : 0;
    if (Ready < 0 && errno == EINTR) continue;
    if (Ready <= 0) {
      TimedOut = true;
      break;
    }
    for (int Index = 0; Index < 2; ++Index) {
      if (Pipes[Index].fd < 0 || Pipes[Index].revents == 0) continue;
      char Buffer[4096];
      ssize_t Size = read(Pipes[Index].fd, Buffer, sizeof Buffer);
      if (Size > 0) {
        Texts[Index]->append(Buffer, Size);
      } else if (Size < 0 && errno == EINTR) {
        continue;
      } else {
        // End of file or a read error ends this pipe; poll skips a negative descriptor, and the
        // loop stops once both are -1.
        close(Pipes[Index].fd);
        Pipes[Index].fd = -1;
      }
    }
  }
  for (pollfd& Pipe : Pipes)
    if (Pipe.fd >= 0) close(Pipe.fd);
  if (Pid < 0) return Result;

  if (!TimedOut) {
    auto Left = std::chrono::duration<double>(Deadline - std::chrono::steady_clock::now());
    Result.ExitCode = WaitForExit(Pid, Left.count() > 0 ? Left.count() : 0);
  }
  if (TimedOut || Result.ExitCode == -1) {
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    Result.ExitCode = -1;
  }
  return Result;
}
