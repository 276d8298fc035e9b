// The launch that every shell goes through, seen from both of its callers
// (a Command's run and a shell one-liner): what the shell inherits, which
// shell it is, that it has no terminal to be stopped by, and that a stop
// reaches a shell that a signal has stopped.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "ExecFixture.h"
#include "cmdline/ShellHelpers.h"
#include "exec/ShellLauncher.h"

namespace {

class ShellLauncherTest : public ExecFixture {
 protected:
  // The standard output of Line, run as a Command is run.
  std::string RunAsCommand(const std::string& Line) {
    Command* Probe = Add("Probe", Line.c_str());
    Ready();
    char ErrorText[2048] = "";
    EXPECT_EQ(Probe->StartRun(ErrorText, sizeof(ErrorText)), B_OK) << ErrorText;
    EXPECT_TRUE(PulseUntilAllReady());
    std::string Log = Probe->m_LogAccumulated;
    m_App->DeleteAllCommands();
    size_t Start = Log.find(Line + "\n");
    size_t End = Log.find("Command \"Probe\" finished on ");
    if (Start == std::string::npos || End == std::string::npos) return "<no output in " + Log + ">";
    Start += Line.size() + 1;
    return Log.substr(Start, End - Start);
  }

  // The standard output of Line, evaluated as a one-liner.
  static std::string RunAsOneLiner(const std::string& Line) {
    std::string Output;
    RunCLIString(Output, Line.c_str());
    return Output;
  }

  struct Caller {
    const char* Name;
    std::function<std::string(const std::string&)> Run;
  };
  std::vector<Caller> Callers() {
    return {{"Command run", [this](const std::string& Line) { return RunAsCommand(Line); }},
            {"one-liner", RunAsOneLiner}};
  }
};

// Whether the process Pid is stopped by a signal.
bool IsStopped(pid_t Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Text((std::istreambuf_iterator<char>(Stat)), std::istreambuf_iterator<char>());
  size_t CommEnd = Text.rfind(')');
  return CommEnd != std::string::npos && Text.compare(CommEnd + 1, 3, " T ") == 0;
}

// Output with the C library's own two signals (32 and 33) taken out of a
// "SigIgn:" line of /proc: no program can set their dispositions, so a
// shell inherits them as whatever started the tests left them.
std::string WithoutReservedSignals(std::string Output) {
  const std::string Key = "SigIgn:\t";
  size_t At = Output.find(Key);
  if (At == std::string::npos) return Output;
  At += Key.size();
  unsigned long long Ignored = std::stoull(Output.substr(At, 16), nullptr, 16);
  char Masked[17];
  snprintf(Masked, sizeof Masked, "%016llx", Ignored & ~0x180000000ULL);
  return Output.replace(At, 16, Masked);
}

TEST_F(ShellLauncherTest, ShellInheritsOnlyItsStandardHandlesAndNoSignalState) {
  // What the application holds at a launch: a descriptor without
  // close-on-exec, the signals its loop reads blocked, others ignored.
  int Leaked = open("/dev/null", O_RDONLY);
  ASSERT_GE(Leaked, 3);
  sigset_t Blocked, PreviousMask;
  sigemptyset(&Blocked);
  for (int Signal : {SIGINT, SIGTERM, SIGUSR1}) sigaddset(&Blocked, Signal);
  pthread_sigmask(SIG_BLOCK, &Blocked, &PreviousMask);
  struct sigaction Ignore = {}, PreviousPipe, PreviousHangUp;
  Ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &Ignore, &PreviousPipe);
  sigaction(SIGHUP, &Ignore, &PreviousHangUp);

  const struct {
    const char* What;
    const char* Line;
    const char* Output;
  } Cases[] = {
      // "; true" keeps bash from running the last command in its own place.
      {"descriptors", "ls /proc/$$/fd; true", "0\n1\n2\n"},
      {"standard input", "readlink /proc/$$/fd/0; cat", "/dev/null\n"},
      // Seen in a program the shell starts: the shell itself blocks and
      // ignores signals of its own while it waits.
      {"signal mask and dispositions", "grep -E '^Sig(Blk|Ign)' /proc/self/status",
       "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n"},
      {"group, session and terminal",
       "read -r P C S PP Group Session Tty Rest < /proc/$$/stat; "
       "[ $Group = $$ ] && [ $Session = $$ ] && echo leader, terminal $Tty",
       "leader, terminal 0\n"},
      {"shell", "readlink /proc/$$/exe; true",
       access("/bin/bash", X_OK) == 0 ? "/usr/bin/bash\n" : "/usr/bin/dash\n"},
  };
  for (const Caller& Through : Callers())
    for (const auto& Case : Cases)
      EXPECT_EQ(WithoutReservedSignals(Through.Run(Case.Line)), Case.Output)
          << Through.Name << ": " << Case.What;

  sigaction(SIGHUP, &PreviousHangUp, nullptr);
  sigaction(SIGPIPE, &PreviousPipe, nullptr);
  pthread_sigmask(SIG_SETMASK, &PreviousMask, nullptr);
  close(Leaked);
}

TEST_F(ShellLauncherTest, ShellPathIsBashWhereInstalled) {
  EXPECT_STREQ(ShellPath(), access("/bin/bash", X_OK) == 0 ? "/bin/bash" : "/bin/sh");
}

// Runs Body in a child process that leads a session whose controlling
// terminal is a fresh pseudo-terminal, as an application started from a
// terminal does. The child's exit code, or -1 when the watchdog ended it.
int InSessionWithTerminal(const std::function<int()>& Body) {
  pid_t Child = fork();
  if (Child == 0) {
    alarm(20);  // the watchdog: a shell stopped by the terminal would hang
    int Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (setsid() < 0 || Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) _exit(90);
    int Terminal = open(ptsname(Master), O_RDWR);  // becomes the controlling terminal
    if (Terminal < 0) _exit(91);
    _exit(Body());
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

TEST_F(ShellLauncherTest, ShellCannotReachTheApplicationsTerminal) {
  // A shell that had the terminal would be stopped reading it, being in a
  // background group; without one, opening it fails at once.
  const char* Line = "cat /dev/tty 2>/dev/null; echo $?";
  for (const Caller& Through : Callers()) {
    int Result = InSessionWithTerminal([&] {
      if (open("/dev/tty", O_RDONLY | O_CLOEXEC) < 0) return 92;  // the setup failed
      return Through.Run(Line) == "1\n" ? 0 : 1;
    });
    EXPECT_EQ(Result, 0) << Through.Name;
  }
}

TEST_F(ShellLauncherTest, StopEndsAShellThatASignalHasStopped) {
  Command* Stopped = Add("Stopped", "kill -STOP $$; sleep 30");
  Ready();
  char ErrorText[2048] = "";
  ASSERT_EQ(Stopped->StartRun(ErrorText, sizeof(ErrorText)), B_OK) << ErrorText;
  pid_t Shell = Stopped->m_ChildProcessID;
  ASSERT_TRUE(PulseUntil([&] { return IsStopped(Shell); }));

  EXPECT_EQ(Stopped->StopRun(ErrorText, sizeof(ErrorText)), B_OK) << ErrorText;
  ASSERT_TRUE(PulseUntilAllReady(5));
  EXPECT_EQ(Stopped->m_ChildProcessExitCode, 128 + SIGTERM);
}

TEST_F(ShellLauncherTest, GuardOfListSubdirectoriesFiresForAMissingFolder) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "the Template is written for bash";
  m_App->DefaultSettings();
  auto Model = m_App->m_ModelMap.find("List Subdirectories");
  ASSERT_NE(Model, m_App->m_ModelMap.end());
  BMessage Archive(*Model->second);
  Command* Listing = new Command(&Archive);
  Listing->SetName("Listing");
  m_App->InternalAddCommandGuts(Listing, nullptr, 0);
  Field* Directory = Listing->m_FieldMap.at("Directory");
  Directory->m_Value = m_Home.Root() + "/no such folder";
  Directory->ChangeHappened(false);
  Ready();

  char ErrorText[2048] = "";
  ASSERT_EQ(Listing->StartRun(ErrorText, sizeof(ErrorText)), B_OK) << ErrorText;
  ASSERT_TRUE(PulseUntilAllReady());
  m_App->DeleteAllModels();

  const std::string& Log = Listing->m_LogAccumulated;
  EXPECT_NE(Log.find("It provided an exit code of 1 "), std::string::npos) << Log;
  EXPECT_EQ(Log.find("starting at /"), std::string::npos) << Log;
  EXPECT_EQ(Log.find("not found"), std::string::npos) << Log;
}

}  // namespace
