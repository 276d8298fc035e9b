// 50 clients at once, each in a thread of its own doing get Serial round
// trips back to back: the requests per second the real loop serves against
// a one-thread poll() echo of the same frames to the same clients. The two
// take turns in short windows, in the order echo, loop, loop, echo, ..., so
// that a load on the machine that rises or falls through the run weighs on
// both alike; the figure is the ratio of their median rates, the spread the
// lowest and highest window of each.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Client.h"
#include "EchoServer.h"
#include "Figures.h"
#include "Sandbox.h"
#include "app/KalvaneApp.h"
#include "app/StdFilesLock.h"
#include "support/Locker.h"

namespace {

constexpr int kClients = 50;
// Windows of each server; many short ones give a steadier median than a
// few long ones on a machine shared with other work.
constexpr int kWindows = 40;
constexpr double kWindowSeconds = 0.3;

// Requests per second that kClients threads get from the server at Path
// in one window, or a negative number when a round trip fails. Each client
// is connected, and has had its first answer, before the window opens, so
// that only round trips are timed, not the server's taking of new clients.
double Rate(const std::string& Path) {
  BMessage Request(B_GET_PROPERTY);
  Request.AddSpecifier("Serial");
  std::vector<int> Fds;
  for (int Client = 0; Client < kClients; Client++) Fds.push_back(ConnectUnixSocket(Path));
  std::atomic<long> Done{0};
  std::atomic<int> Warm{0};
  std::atomic<bool> Failed{false}, Go{false};
  double End = 0;
  std::vector<std::thread> Threads;
  for (int Fd : Fds)
    Threads.emplace_back([&, Fd] {
      BMessage Reply;
      if (Fd < 0 || RoundTrip(Fd, Request, &Reply) != B_OK) Failed = true;
      Warm++;
      while (!Go) std::this_thread::yield();
      long Mine = 0;
      while (!Failed && Now() < End) {
        if (RoundTrip(Fd, Request, &Reply) != B_OK) {
          Failed = true;
          break;
        }
        Mine++;
      }
      Done += Mine;
    });
  while (Warm < kClients) std::this_thread::yield();
  double Start = Now();
  End = Start + kWindowSeconds;
  Go = true;
  for (std::thread& Thread : Threads) Thread.join();
  double Taken = Now() - Start;
  for (int Fd : Fds)
    if (Fd >= 0) close(Fd);
  return Failed ? -1 : double(Done) / Taken;
}

std::string Spread(std::vector<double> Rates) {
  std::sort(Rates.begin(), Rates.end());
  char Text[96];
  std::snprintf(Text, sizeof Text, "%.0f/s (%.0f-%.0f)", Median(Rates), Rates.front(), Rates.back());
  return Text;
}

}  // namespace

int main() {
  Sandbox Home;
  g_LockStdFilesPntr = new BLocker("Std-In-Out-Err Changed Lock");
  KalvaneApp App;
  g_App = &App;
  // Both servers' threads run on the processor the program started on
  // (they inherit the mask it has while they are made), so that neither
  // gains or loses by where the scheduler happened to put it for the whole
  // run; the clients may run anywhere.
  cpu_set_t Everywhere, Here;
  sched_getaffinity(0, sizeof Everywhere, &Everywhere);
  CPU_ZERO(&Here);
  CPU_SET(sched_getcpu(), &Here);
  sched_setaffinity(0, sizeof Here, &Here);
  std::thread Loop([&App] { App.Run(); });
  PollEchoServer Echo(Home.Root() + "/echo");
  sched_setaffinity(0, sizeof Everywhere, &Everywhere);

  std::vector<double> AppRates, EchoRates;
  bool Failed = false;
  for (int Window = 0; Window < kWindows && !Failed; Window++) {
    bool EchoFirst = Window % 2 == 0;
    double First = Rate(EchoFirst ? Echo.Path() : App.SocketPath());
    double Second = Rate(EchoFirst ? App.SocketPath() : Echo.Path());
    EchoRates.push_back(EchoFirst ? First : Second);
    AppRates.push_back(EchoFirst ? Second : First);
    std::fprintf(stderr, "window %d: echo %.0f loop %.0f\n", Window, EchoRates.back(), AppRates.back());
    Failed = EchoRates.back() < 0 || AppRates.back() < 0;
  }

  const char* Figure = "50 clients: get Serial requests/s vs a one-thread poll() echo (medians)";
  if (Failed) {
    PrintMissingFigure(Figure, "a round trip failed");
  } else {
    double Ratio = Median(AppRates) / Median(EchoRates);
    char RatioText[32];
    std::snprintf(RatioText, sizeof RatioText, "%.2fx", Ratio);
    PrintFigureLine(Figure, Spread(AppRates), Spread(EchoRates), RatioText, ">= 0.90x",
                    Ratio >= 0.9 ? "holds" : "MISSED");
  }
  App.Quit();
  Loop.join();
  g_SettingsNeedSaving = false;
  g_App = nullptr;
  return Failed ? 1 : 0;
}
