// A Command that writes 32 MB as fast as it can, run by the real loop with
// its log file on: how fast the output reaches the log against the same
// bytes written into a pipe drained by cat into a file beside it, and how
// quickly the loop answers a client meanwhile against how quickly it
// answers when idle. Then 100 Commands print flat out at once, and the
// loop's answers meanwhile are set against the idle ones.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Client.h"
#include "EchoServer.h"
#include "Figures.h"
#include "Sandbox.h"
#include "app/Frame.h"
#include "app/KalvaneApp.h"
#include "app/StdFilesLock.h"
#include "support/Locker.h"
#include "support/TypeConstants.h"

namespace {

constexpr long long kOutputBytes = 32000000;
constexpr double kGiveUpSeconds = 90;
constexpr int kChattyCommands = 100;
constexpr int kChattyRequests = 2000;

long long FileSize(const std::string& Path) {
  struct stat Info;
  return stat(Path.c_str(), &Info) == 0 ? Info.st_size : 0;
}

// Seconds for one get of "Serial", or a negative number on failure.
double AnswerTime(int Fd) {
  BMessage Request(B_GET_PROPERTY);
  Request.AddSpecifier("Serial");
  std::string Frame, Body;
  double Start = Now();
  if (make_frame(Request, &Frame) != B_OK || send_frame(Fd, Frame, 2000000) != B_OK ||
      receive_frame(Fd, &Body, 2000000) != B_OK)
    return -1;
  BMessage Reply;
  if (Reply.Unflatten(Body.data(), Body.size()) != B_OK || !Reply.HasData("result", B_INT32_TYPE)) return -1;
  return Now() - Start;
}

// Seconds for cat to take the same bytes from a pipe into a file in Folder
// (the median of three), or a negative number.
double CatSeconds(const std::string& Folder) {
  std::vector<double> Times;
  std::string Line = "head -c " + std::to_string(kOutputBytes) + " /dev/zero | cat > '" + Folder +
                     "/cat-baseline'";
  for (int Round = 0; Round < 3; Round++) {
    double Start = Now();
    if (std::system(Line.c_str()) != 0) return -1;
    Times.push_back(Now() - Start);
  }
  unlink((Folder + "/cat-baseline").c_str());
  return Median(Times);
}

// Starts a run through scripting, as a client would.
bool StartThroughScripting(int Fd, const std::string& Name) {
  BMessage Request(B_EXECUTE_PROPERTY), Reply;
  Request.AddSpecifier("Run");
  Request.AddSpecifier("Command", Name.c_str());
  return RoundTrip(Fd, Request, &Reply) == B_OK && Problem(B_OK, Reply, false).empty();
}

}  // namespace

int main() {
  Sandbox Home;
  g_LockStdFilesPntr = new BLocker("Std-In-Out-Err Changed Lock");
  KalvaneApp App;
  g_App = &App;
  App.m_LogFileLimit = 4 * kOutputBytes;  // the whole output stays in one file

  Command* FloodPntr = new Command("Flood");
  FloodPntr->m_Template = "head -c " + std::to_string(kOutputBytes) + " /dev/zero";
  FloodPntr->m_LogFileEnabled = true;
  App.InternalAddCommand(FloodPntr);
  FloodPntr->SetStateRecursive(CS_READY_TO_RUN);
  std::string LogPath;
  FloodPntr->GetStockNamesAndPaths(nullptr, &LogPath, nullptr, nullptr);
  std::vector<Command*> Chatty;
  for (int Index = 0; Index < kChattyCommands; Index++) {
    Chatty.push_back(new Command(("Chatty " + std::to_string(Index)).c_str()));
    Chatty.back()->m_Template = "exec yes 0123456789abcdefghijklmnopqrstuvwxyz";
    App.InternalAddCommand(Chatty.back());
    Chatty.back()->SetStateRecursive(CS_READY_TO_RUN);
  }

  // The run starts before the loop does, so nothing else touches it.
  char ErrorText[2048] = "";
  status_t Started = FloodPntr->StartRun(ErrorText, sizeof ErrorText);
  double RunStart = Now();
  std::thread Loop([&App] { App.Run(); });
  int Fd = ConnectUnixSocket(App.SocketPath());

  const char* RateFigure = "Output: 32 MB reaching the log file vs cat from a pipe to a file";
  const char* AnswerFigure = "Output: loop answer time during the run (max) vs idle (median)";
  std::vector<double> BusyTimes, IdleTimes;
  bool Failed = Started != B_OK || Fd < 0;
  long long HeaderBytes = -1;
  while (!Failed && FileSize(LogPath) - std::max(HeaderBytes, 0LL) < kOutputBytes) {
    if (HeaderBytes < 0 && FileSize(LogPath) > 0) HeaderBytes = FileSize(LogPath);
    if (Now() - RunStart > kGiveUpSeconds) Failed = true;
    double Took = AnswerTime(Fd);
    if (Took < 0) Failed = true;
    BusyTimes.push_back(Took);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  double RunSeconds = Now() - RunStart;
  double CatTime = CatSeconds(LogPath.substr(0, LogPath.rfind('/')));  // the same disk
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the run's end has been polled
  for (size_t Count = 0; !Failed && Count < std::min<size_t>(BusyTimes.size(), 500); Count++) {
    IdleTimes.push_back(AnswerTime(Fd));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::vector<double> ChattyTimes;
  for (size_t Index = 0; !Failed && Index < Chatty.size(); Index++)
    Failed = !StartThroughScripting(Fd, Chatty[Index]->Name());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // all of them print
  for (int Count = 0; !Failed && Count < kChattyRequests; Count++) {
    ChattyTimes.push_back(AnswerTime(Fd));
    if (ChattyTimes.back() < 0) Failed = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  if (Failed) {
    std::string Why = Started != B_OK ? std::string("the run did not start: ") + ErrorText
                                      : "the log did not fill, or a request failed";
    PrintMissingFigure(RateFigure, Why);
    PrintMissingFigure(AnswerFigure, Why);
  } else {
    double Ratio = CatTime / RunSeconds;
    char Measured[64], Baseline[64], RatioText[32];
    std::snprintf(Measured, sizeof Measured, "%.1f MB/s", kOutputBytes / RunSeconds / 1e6);
    std::snprintf(Baseline, sizeof Baseline, "%.1f MB/s", kOutputBytes / CatTime / 1e6);
    std::snprintf(RatioText, sizeof RatioText, "%.2fx", Ratio);
    PrintFigureLine(RateFigure, Measured, Baseline, RatioText, ">= 0.50x",
                    CatTime > 0 && Ratio >= 0.5 ? "holds" : "MISSED");
    double Slowest = *std::max_element(BusyTimes.begin(), BusyTimes.end());
    double Idle = Median(IdleTimes);
    std::snprintf(RatioText, sizeof RatioText, "%.2fx", Slowest / Idle);
    PrintFigureLine(AnswerFigure, FormatSeconds(Slowest), FormatSeconds(Idle), RatioText,
                    "max <= 10.00 ms", Slowest <= 0.010 ? "holds" : "MISSED");
    double P99 = Percentile(ChattyTimes, 0.99);
    double Worst = *std::max_element(ChattyTimes.begin(), ChattyTimes.end());
    std::snprintf(RatioText, sizeof RatioText, "%.2fx", P99 / Idle);
    PrintFigureLine("Output: round trip p99 while 100 Commands print vs idle (median)",
                    FormatSeconds(P99), FormatSeconds(Idle), RatioText, "p99 < 2.00 ms",
                    P99 < 0.002 ? "holds" : "MISSED");
    std::snprintf(RatioText, sizeof RatioText, "%.2fx", Worst / Idle);
    PrintFigureLine("Output: worst round trip while 100 Commands print vs idle (median)",
                    FormatSeconds(Worst), FormatSeconds(Idle), RatioText, "max < 10.00 ms",
                    Worst < 0.010 ? "holds" : "MISSED");
  }

  if (Fd >= 0) close(Fd);
  App.Quit();
  Loop.join();
  for (Command* ChattyPntr : Chatty)  // what the loop started, gone before the application
    if (ChattyPntr->m_ChildProcessID > 0) {
      kill(ChattyPntr->m_ChildProcessID, SIGKILL);
      waitpid(ChattyPntr->m_ChildProcessID, nullptr, 0);
    }
  g_SettingsNeedSaving = false;
  g_App = nullptr;
  return Failed ? 1 : 0;
}
