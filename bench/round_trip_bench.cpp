// Scripting round trips over one connection to the real application loop
// and transport, against a bare Unix-socket echo of a frame of the same
// size. The client side is the same in both: one frame out, one frame
// back, through the platform's client helpers.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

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

// One request and its reply as a client makes them: flatten, send,
// receive, unflatten.
status_t RoundTrip(int Fd, const BMessage& Request, BMessage* Reply) {
  std::string Frame, Body;
  status_t Status = make_frame(Request, &Frame);
  if (Status == B_OK) Status = send_frame(Fd, Frame, kTimeout);
  if (Status == B_OK) Status = receive_frame(Fd, &Body, kTimeout);
  if (Status == B_OK) Status = Reply->Unflatten(Body.data(), Body.size());
  return Status;
}

// Why the reply is not an answer with a "result", or empty.
std::string Problem(status_t Status, const BMessage& Reply) {
  if (Status != B_OK) return "transport: " + StatusText(Status);
  type_code Type;
  int32 Count;
  if (Reply.what == B_REPLY && Reply.GetInfo("result", &Type, &Count) == B_OK) return "";
  return std::string("no result in the reply: ") + Reply.GetString("message", "(no message)");
}

void BM_Scripting(benchmark::State& State) {
  const BMessage Request = RequestFor(State.range(0));
  int Fd = ConnectUnixSocket(g_World->App.SocketPath());
  BMessage Reply;
  std::string Why = Fd < 0 ? "cannot connect" : Problem(RoundTrip(Fd, Request, &Reply), Reply);
  if (!Why.empty()) {
    State.SkipWithError(Why.c_str());
    if (Fd >= 0) close(Fd);
    return;
  }
  for (auto _ : State) {
    BMessage Answer;
    if (RoundTrip(Fd, Request, &Answer) != B_OK) {
      State.SkipWithError("round trip failed");
      break;
    }
  }
  close(Fd);
}
BENCHMARK(BM_Scripting)->Arg(0)->Arg(1)->UseRealTime();

void BM_Echo(benchmark::State& State) {
  std::string Frame;
  make_frame(RequestFor(State.range(0)), &Frame);
  int Fd = ConnectUnixSocket(g_World->Echo->Path());
  if (Fd < 0) {
    State.SkipWithError("cannot connect to the echo server");
    return;
  }
  std::string Body;
  for (auto _ : State) {
    if (send_frame(Fd, Frame, kTimeout) != B_OK || receive_frame(Fd, &Body, kTimeout) != B_OK) {
      State.SkipWithError("echo failed");
      break;
    }
  }
  close(Fd);
}
BENCHMARK(BM_Echo)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  World TheWorld;
  g_World = &TheWorld;
  BenchResults Results;
  if (!Results.Run(&argc, argv)) return 1;

  const char* Labels[] = {"Scripting round trip: get Serial",
                          "Scripting round trip: get Value of Field of Command"};
  for (int Which = 0; Which < 2; Which++) {
    std::string Arg = "/" + std::to_string(Which);
    std::string Failed = Results.Error("BM_Scripting" + Arg);
    if (!Failed.empty()) {
      PrintMissingFigure(std::string(Labels[Which]) + " vs echo", Failed);
      continue;
    }
    PrintRatioFigure(std::string(Labels[Which]) + " vs echo", Results.Seconds("BM_Scripting" + Arg),
                     Results.Seconds("BM_Echo" + Arg), 1.3);
  }
  g_World = nullptr;
  return 0;
}
