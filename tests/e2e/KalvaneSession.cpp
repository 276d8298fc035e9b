#include "KalvaneSession.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

const std::string kBinDir = KALVANE_BIN_DIR;

std::vector<char*> Pointers(std::vector<std::string>& Strings) {
  std::vector<char*> Result;
  for (std::string& Text : Strings) Result.push_back(Text.data());
  Result.push_back(nullptr);
  return Result;
}

// Spawns Program with Arguments and Environment, standard output and error
// into OutputPath (appended), standard input from /dev/null.
pid_t Spawn(const std::string& Program, std::vector<std::string> Arguments,
            std::vector<std::string> Environment, const std::string& OutputPath,
            const std::string& ErrorPath) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, OutputPath.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_addopen(&Actions, 2, ErrorPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  Arguments.insert(Arguments.begin(), Program);
  std::vector<char*> Argv = Pointers(Arguments);
  std::vector<char*> Envp = Pointers(Environment);
  pid_t Pid = -1;
  if (posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), Envp.data()) != 0)
    Pid = -1;
  posix_spawn_file_actions_destroy(&Actions);
  return Pid;
}

// Waits for Pid up to TimeoutSeconds; the exit code, 128+signal, or -1.
int WaitFor(pid_t Pid, int TimeoutSeconds) {
  auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
  while (std::chrono::steady_clock::now() < Deadline) {
    int Status = 0;
    pid_t Done = waitpid(Pid, &Status, WNOHANG);
    if (Done == Pid) {
      if (WIFEXITED(Status)) return WEXITSTATUS(Status);
      if (WIFSIGNALED(Status)) return 128 + WTERMSIG(Status);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

}  // namespace

std::string ReadFile(const std::string& Path) {
  std::ifstream Stream(Path, std::ios::binary);
  std::stringstream Buffer;
  Buffer << Stream.rdbuf();
  return Buffer.str();
}

bool FileExists(const std::string& Path) {
  struct stat Info;
  return lstat(Path.c_str(), &Info) == 0;
}

KalvaneSession::KalvaneSession() {
  std::string Base = std::filesystem::temp_directory_path() / "kalvane-e2e-XXXXXX";
  std::vector<char> Template(Base.begin(), Base.end());
  Template.push_back(0);
  m_Home = mkdtemp(Template.data());
  for (const char* Sub : {"/config", "/data", "/runtime", "/tmp"})
    mkdir((m_Home + Sub).c_str(), 0700);
}

KalvaneSession::~KalvaneSession() {
  if (m_Pid > 0) {
    // An application that ended by itself is a fault; say how it ended.
    int Status = 0;
    if (waitpid(m_Pid, &Status, WNOHANG) == m_Pid) {
      std::cerr << "kalvane ended by itself (status " << Status << "); its standard error:\n"
                << Stderr() << std::endl;
    } else {
      kill(m_Pid, SIGKILL);
      WaitFor(m_Pid, 10);
    }
  }
  std::error_code Ignored;
  std::filesystem::remove_all(m_Home, Ignored);
}

std::vector<std::string> KalvaneSession::Environment() const {
  std::vector<std::string> Result = {
      "HOME=" + m_Home,
      "XDG_CONFIG_HOME=" + m_Home + "/config",
      "XDG_DATA_HOME=" + m_Home + "/data",
      "XDG_RUNTIME_DIR=" + m_Home + "/runtime",
      "TMPDIR=" + m_Home + "/tmp",
      "PATH=/usr/local/bin:/usr/bin:/bin",
      "LANG=C",
  };
  // Sanitizer settings of the test run reach the programs under test.
  for (const char* Name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* Value = getenv(Name)) Result.push_back(std::string(Name) + "=" + Value);
  return Result;
}

std::string KalvaneSession::SettingsFile() const {
  return m_Home + "/config/QORVKalvane/QORVKalvane Settings";
}

std::string KalvaneSession::Stdout() const { return ReadFile(m_Home + "/kalvane.out"); }
std::string KalvaneSession::Stderr() const { return ReadFile(m_Home + "/kalvane.err"); }

bool KalvaneSession::Start() {
  ++m_Runs;
  m_Pid = Spawn(kBinDir + "/kalvane", {}, Environment(), m_Home + "/kalvane.out",
                m_Home + "/kalvane.err");
  if (m_Pid < 0) return false;
  // Ready once it answers a scripting request.
  for (int Try = 0; Try < 250; ++Try) {
    if (FileExists(m_Home + "/runtime/kalvane/socket") && Ctl({"get", "Serial"}).ExitCode == 0)
      return true;
    int Status;
    if (waitpid(m_Pid, &Status, WNOHANG) == m_Pid) {
      m_Pid = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return false;
}

CtlResult KalvaneSession::Ctl(const std::vector<std::string>& Words) const {
  std::string OutputPath = m_Home + "/ctl.out";
  unlink(OutputPath.c_str());
  CtlResult Result;
  pid_t Pid = Spawn(kBinDir + "/kalvanectl", Words, Environment(), OutputPath, OutputPath);
  if (Pid < 0) return Result;
  Result.ExitCode = WaitFor(Pid, 30);
  Result.Output = ReadFile(OutputPath);
  return Result;
}

int KalvaneSession::SignalAndWait(int Signal, int TimeoutSeconds) {
  if (m_Pid <= 0) return -1;
  kill(m_Pid, Signal);
  return WaitForExit(TimeoutSeconds);
}

int KalvaneSession::WaitForExit(int TimeoutSeconds) {
  if (m_Pid <= 0) return -1;
  int Code = WaitFor(m_Pid, TimeoutSeconds);
  if (Code != -1) m_Pid = -1;
  return Code;
}

int KalvaneSession::RunSecondInstance(std::string& Out, std::string& Err,
                                      int TimeoutSeconds) const {
  std::string OutPath = m_Home + "/second.out", ErrPath = m_Home + "/second.err";
  unlink(OutPath.c_str());
  unlink(ErrPath.c_str());
  pid_t Pid = Spawn(kBinDir + "/kalvane", {}, Environment(), OutPath, ErrPath);
  if (Pid < 0) return -1;
  int Code = WaitFor(Pid, TimeoutSeconds);
  if (Code == -1) {
    kill(Pid, SIGKILL);
    WaitFor(Pid, 10);
  }
  Out = ReadFile(OutPath);
  Err = ReadFile(ErrPath);
  return Code;
}

bool WaitUntil(const std::function<bool()>& Condition, double Seconds) {
  auto Deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<int64_t>(Seconds * 1000));
  while (true) {
    if (Condition()) return true;
    if (std::chrono::steady_clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string ResultString(const CtlResult& Result) {
  const std::string Start = "\"result\" (B_STRING_TYPE) : \"";
  size_t Begin = Result.Output.find(Start);
  if (Begin == std::string::npos) return "";
  Begin += Start.size();
  // The text ends at the last quote before the line end of its field.
  size_t End = Result.Output.find("\"\n   \"", Begin);
  if (End == std::string::npos) End = Result.Output.rfind("\"\n");
  if (End == std::string::npos || End < Begin) return "";
  return Result.Output.substr(Begin, End - Begin);
}

bool WaitUntilIdle(const KalvaneSession& Session, const std::string& Name, double Seconds) {
  return WaitUntil(
      [&] {
        CtlResult Run = Session.Ctl({"get", "Run", "of", "Command", Name});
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
        return Log.find(Needle) != std::string::npos;
      },
      Seconds);
  return Log;
}
