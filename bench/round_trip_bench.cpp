// Scripting round trips over one connection to the real application loop
// and transport, against a bare Unix-socket echo of a frame of the same
// size. The client side is the same in both: one frame out, one frame
// back, through the platform's client helpers. The two alternate, and the
// figure is the ratio of their median times.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Client.h"
#include "EchoServer.h"
#include "Figures.h"
#include "Library.h"
#include "Sandbox.h"
#include "app/Frame.h"
#include "app/KalvaneApp.h"

namespace {

constexpr int kLibrarySize = 10000;
constexpr bigtime_t kTimeout = 2000000;

// The application with a full library, its loop in a thread, and the echo
// server beside it.
struct World {
  Sandbox Home;
  KalvaneApp App;
  std::thread Loop;
  std::unique_ptr<EchoServer> Echo;

  World() {
    g_App = &App;
    MakeLibrary(&App, kLibrarySize);
    g_SettingsNeedSaving = false;
    Loop = std::thread([this] { App.Run(); });
    Echo = std::make_unique<EchoServer>(Home.Root() + "/echo");
  }
  ~World() {
    App.Quit();
    Loop.join();
    g_SettingsNeedSaving = false;  // nothing of the benchmark is kept
  }
};
World* g_World = nullptr;

BMessage SerialRequest() {
  BMessage Request(B_GET_PROPERTY);
  Request.AddSpecifier("Serial");
  return Request;
}

BMessage FieldValueRequest() {
  BMessage Request(B_GET_PROPERTY);
  Request.AddSpecifier("Value");
  Request.AddSpecifier("Field", kLibraryFieldName);
  Request.AddSpecifier("Command", LibraryCommandName(kLibrarySize / 2).c_str());
  return Request;
}

BMessage RequestFor(int Which) { return Which == 0 ? SerialRequest() : FieldValueRequest(); }

// Why a round trip to the application does not give an answer, or empty.
std::string CheckRoundTrip(int Fd, const BMessage& Request) {
  if (Fd < 0) return "cannot connect";
  BMessage Reply;
  return Problem(RoundTrip(Fd, Request, &Reply), Reply);
}

// The times of each kind of round trip, one of each in turn, so that both
// meet the same state of a busy machine.
struct PairTimes {
  std::vector<double> Scripting, Echo;
};
PairTimes g_Times[2];

void BM_RoundTrips(benchmark::State& State) {
  const int Which = State.range(0);
  const BMessage Request = RequestFor(Which);
  std::string EchoFrame, Body;
  make_frame(Request, &EchoFrame);
  int AppFd = ConnectUnixSocket(g_World->App.SocketPath());
  int EchoFd = ConnectUnixSocket(g_World->Echo->Path());
  std::string Why = CheckRoundTrip(AppFd, Request);
  if (Why.empty() && EchoFd < 0) Why = "cannot connect to the echo server";
  if (!Why.empty()) State.SkipWithError(Why.c_str());
  for (auto _ : State) {
    double Start = Now();
    BMessage Answer;
    status_t Status = RoundTrip(AppFd, Request, &Answer);
    double Middle = Now();
    if (Status == B_OK) Status = send_frame(EchoFd, EchoFrame, kTimeout);
    if (Status == B_OK) Status = receive_frame(EchoFd, &Body, kTimeout);
    double End = Now();
    if (Status != B_OK) {
      State.SkipWithError("round trip failed");
      break;
    }
    g_Times[Which].Scripting.push_back(Middle - Start);
    g_Times[Which].Echo.push_back(End - Middle);
  }
  if (AppFd >= 0) close(AppFd);
  if (EchoFd >= 0) close(EchoFd);
}
BENCHMARK(BM_RoundTrips)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  World TheWorld;
  g_World = &TheWorld;
  BenchResults Results;
  if (!Results.Run(&argc, argv)) return 1;

  const char* Labels[] = {"Scripting round trip: get Serial vs echo (medians)",
                          "Scripting round trip: get Value of Field of Command vs echo (medians)"};
  for (int Which = 0; Which < 2; Which++) {
    std::string Failed = Results.Error("BM_RoundTrips/" + std::to_string(Which));
    if (!Failed.empty()) {
      PrintMissingFigure(Labels[Which], Failed);
      continue;
    }
    PrintRatioFigure(Labels[Which], Median(g_Times[Which].Scripting), Median(g_Times[Which].Echo),
                     1.3);
  }
  g_World = nullptr;
  return 0;
}
