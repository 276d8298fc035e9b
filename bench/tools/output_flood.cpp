// A Command that writes 5 MB as fast as it can, run by the real loop with
// its log file on: how fast the output reaches the log against the ceiling
// of 65536 bytes per pulse, and how quickly the loop answers a client
// meanwhile against how quickly it answers when idle.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

constexpr long long kOutputBytes = 5000000;
constexpr double kPulseSeconds = 0.2;
constexpr double kBytesPerPulseCeiling = 65536;
constexpr double kGiveUpSeconds = 90;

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

}  // namespace

int main() {
  Sandbox Home;
  g_LockStdFilesPntr = new BLocker("Std-In-Out-Err Changed Lock");
  KalvaneApp App;
  g_App = &App;

  Command* FloodPntr = new Command("Flood");
  FloodPntr->m_Template = "head -c " + std::to_string(kOutputBytes) + " /dev/zero";
  FloodPntr->m_LogFileEnabled = true;
  App.InternalAddCommand(FloodPntr);
  FloodPntr->SetStateRecursive(CS_READY_TO_RUN);
  std::string LogPath;
  FloodPntr->GetStockNamesAndPaths(nullptr, &LogPath, nullptr, nullptr);

  // The run starts before the loop does, so nothing else touches it.
  char ErrorText[2048] = "";
  status_t Started = FloodPntr->StartRun(ErrorText, sizeof ErrorText);
  double RunStart = Now();
  std::thread Loop([&App] { App.Run(); });
  int Fd = ConnectUnixSocket(App.SocketPath());

  const char* RateFigure = "Output: 5 MB reaching the log, per pulse vs the 65536 B ceiling";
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
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the run's end has been polled
  for (size_t Count = 0; !Failed && Count < std::min<size_t>(BusyTimes.size(), 500); Count++) {
    IdleTimes.push_back(AnswerTime(Fd));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  if (Failed) {
    std::string Why = Started != B_OK ? std::string("the run did not start: ") + ErrorText
                                      : "the log did not fill, or a request failed";
    PrintMissingFigure(RateFigure, Why);
    PrintMissingFigure(AnswerFigure, Why);
  } else {
    double BytesPerPulse = kOutputBytes / (RunSeconds / kPulseSeconds);
    double Ratio = BytesPerPulse / kBytesPerPulseCeiling;
    char Measured[64], RatioText[32];
    std::snprintf(Measured, sizeof Measured, "%.0f B/pulse", BytesPerPulse);
    std::snprintf(RatioText, sizeof RatioText, "%.2fx", Ratio);
    PrintFigureLine(RateFigure, Measured, "65536 B/pulse", RatioText, ">= 0.90x",
                    Ratio >= 0.9 ? "holds" : "MISSED");
    double Slowest = *std::max_element(BusyTimes.begin(), BusyTimes.end());
    double Idle = Median(IdleTimes);
    std::snprintf(RatioText, sizeof RatioText, "%.2fx", Slowest / Idle);
    PrintFigureLine(AnswerFigure, FormatSeconds(Slowest), FormatSeconds(Idle), RatioText,
                    "max <= 10.00 ms", Slowest <= 0.010 ? "holds" : "MISSED");
  }

  if (Fd >= 0) close(Fd);
  App.Quit();
  Loop.join();
  g_SettingsNeedSaving = false;
  g_App = nullptr;
  return Failed ? 1 : 0;
}
