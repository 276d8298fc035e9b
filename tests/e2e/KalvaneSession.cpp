/*
 * Starts kalvane as a child process in a temporary home and talks to it through separate runs of
 * kalvanectl. m_Pid ties the methods together: Start sets it, and it returns to -1 once the
 * process is known to have ended, which keeps later signals from going to a stale number. Programs
 * run for the session get the list built by Environment, so they share one home. The free
 * functions at the end take replies apart and poll a Command through Ctl.
 */
#include "KalvaneSession.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace {

const std::string kBinDir = KALVANE_BIN_DIR;

// Opens a file for a program's output, appending.
int OpenOutput(const std::string& Path) {
  // Appending keeps the output of earlier runs when a session is started again, and lets two
  // streams share one descriptor without overwriting each other.
  return open(Path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

}  // namespace

KalvaneSession::KalvaneSession() {
  for (const char* Sub : {"config", "data"}) mkdir(m_Home.Path(Sub).c_str(), 0700);
}

KalvaneSession::~KalvaneSession() {
  if (m_Pid > 0) {
    // An application that ended by itself is a fault; say how it ended.
    int Status = 0;
    // WNOHANG gives 0 while the process runs, and its pid once it has ended, which also reaps it.
    if (waitpid(m_Pid, &Status, WNOHANG) == m_Pid) {
      std::cerr << "kalvane ended by itself (status " << Status << "); its standard error:\n"
                << Stderr() << std::endl;
    } else {
      // The wait after SIGKILL reaps the process before m_Home is destroyed, which happens after
      // this body.
      kill(m_Pid, SIGKILL);
      ::WaitForExit(m_Pid, 10);
    }
  }
}

std::vector<std::string> KalvaneSession::Environment() const {
  // The list is built from nothing, so of the test's own variables just the sanitizer options
  // below are copied into it.
  std::vector<std::string> Result = m_Home.Variables();
  Result.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
  Result.push_back("LANG=C");
  // Sanitizer settings of the test run reach the programs under test.
  for (const char* Name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* Value = getenv(Name)) Result.push_back(std::string(Name) + "=" + Value);
  return Result;
}

std::string KalvaneSession::SettingsFile() const {
  return m_Home.Path("config/QORVKalvane/QORVKalvane Settings");
}

std::string KalvaneSession::Stdout() const { return ReadFile(m_Home.Path("kalvane.out")); }
std::string KalvaneSession::Stderr() const { return ReadFile(m_Home.Path("kalvane.err")); }

bool KalvaneSession::Start() {
  ++m_Runs;
  int Output = OpenOutput(m_Home.Path("kalvane.out"));
  int Errors = OpenOutput(m_Home.Path("kalvane.err"));
  m_Pid = StartProgram({kBinDir + "/kalvane"}, Output, Errors, Environment());
  // The child holds its own copies of both descriptors, so these can go even when the start
  // failed.
  close(Output);
  close(Errors);
  if (m_Pid < 0) return false;
  // Ready once it answers a scripting request; given up when it ended.
  bool Ended = false;
  bool Ready = WaitUntil(
      [&] {
        // The order matters: a process that has ended stops the polling at once, and kalvanectl
        // isn't run until the socket exists.
        Ended = waitpid(m_Pid, nullptr, WNOHANG) == m_Pid;
        return Ended || (FileExists(m_Home.Path("run/kalvane/socket")) &&
                         Ctl({"get", "Serial"}).ExitCode == 0);
      },
      10);
  // The process was already reaped above, so its pid must not be waited for or signalled again.
  // After a mere timeout m_Pid stays set and the destructor stops the process.
  if (Ended) m_Pid = -1;
  return Ready && !Ended;
}

CtlResult KalvaneSession::Ctl(const std::vector<std::string>& Words) const {
  std::vector<std::string> Arguments = Words;
  Arguments.insert(Arguments.begin(), kBinDir + "/kalvanectl");
  ProgramResult Run = RunProgram(Arguments, Environment());
  // Standard error follows all of standard output here, whatever the order in which they were
  // printed.
  return {Run.ExitCode, Run.Output + Run.Errors};
}

ProgramResult KalvaneSession::RunInSession(const std::vector<std::string>& Arguments,
                                           double Seconds) const {
  return RunProgram(Arguments, Environment(), Seconds);
}

pid_t KalvaneSession::StartCtl(const std::vector<std::string>& Words,
                               const std::string& OutputFile) const {
  std::vector<std::string> Arguments = Words;
  Arguments.insert(Arguments.begin(), kBinDir + "/kalvanectl");
  int Output = OpenOutput(OutputFile);
  // Both streams get the same descriptor. The session doesn't keep this pid, so waiting for the
  // process is up to the caller.
  pid_t Pid = StartProgram(Arguments, Output, Output, Environment());
  close(Output);
  return Pid;
}

int KalvaneSession::SignalAndWait(int Signal, int TimeoutSeconds) {
  // Without this check kill would get -1, which signals every process the user may signal.
  if (m_Pid <= 0) return -1;
  kill(m_Pid, Signal);
  return WaitForExit(TimeoutSeconds);
}

int KalvaneSession::WaitForExit(int TimeoutSeconds) {
  if (m_Pid <= 0) return -1;
  int Code = ::WaitForExit(m_Pid, TimeoutSeconds);
  // On -1 the pid is kept, so the destructor can still stop the process.
  if (Code != -1) m_Pid = -1;
  return Code;
}

int KalvaneSession::RunSecondInstance(std::string& Out, std::string& Err,
                                      int TimeoutSeconds) const {
  ProgramResult Run = RunProgram({kBinDir + "/kalvane"}, Environment(), TimeoutSeconds);
  Out = Run.Output;
  Err = Run.Errors;
  return Run.ExitCode;
}

std::string ResultString(const CtlResult& Result) {
  const std::string Start = "\"result\" (B_STRING_TYPE) : \"";
  size_t Begin = Result.Output.find(Start);
  if (Begin == std::string::npos) return "";
  Begin += Start.size();
  // The text ends at the last quote before the line end of its field.
  size_t End = Result.Output.find("\"\n   \"", Begin);
  // A result that is the last field has no field after it, so the last quote before a line end
  // closes it. Quotes inside the text survive: a reply ending in : "say "hi"" gives say "hi".
  if (End == std::string::npos) End = Result.Output.rfind("\"\n");
  if (End == std::string::npos || End < Begin) return "";
  return Result.Output.substr(Begin, End - Begin);
}

bool WaitUntilIdle(const KalvaneSession& Session, const std::string& Name, double Seconds) {
  return WaitUntil(
      [&] {
        CtlResult Run = Session.Ctl({"get", "Run", "of", "Command", Name});
        // A failed request must not pass for an idle Command, hence the check of the exit status.
        return Run.ExitCode == 0 &&
               Run.Output.find("\"result\" (B_BOOL_TYPE) : FALSE") != std::string::npos;
      },
      Seconds);
}

std::string CollectLog(const KalvaneSession& Session, const std::string& Name,
                       const std::string& Needle, double Seconds) {
  std::string Log;
  WaitUntil(
      [&] {
        Log += ResultString(Session.Ctl({"get", "Log", "of", "Command", Name}));
        // The search covers everything joined so far, so a Needle split between two reads is still
        // found. On a timeout the pieces read until then are returned for the caller to check.
        return Log.find(Needle) != std::string::npos;
      },
      Seconds);
  return Log;
}
