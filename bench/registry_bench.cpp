// The registry at scale, through the real loop and socket transport: an
// index specifier that names the last of 100,000 Commands against one that
// names the first, and creating, renaming and deleting a Command in a
// library of 100,000 against the same requests in a library of 1,000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Client.h"
#include "EchoServer.h"
#include "Figures.h"
#include "Library.h"
#include "Sandbox.h"
#include "app/KalvaneApp.h"

namespace {

constexpr int kSmall = 1000;
constexpr int kLarge = 100000;

// The application with a library of Size Commands, its loop in a thread.
struct World {
  KalvaneApp App;
  std::thread Loop;
  int Size;
  int Fd = -1;

  explicit World(int LibrarySize) : Size(LibrarySize) {
    g_App = &App;
    MakeLibrary(&App, Size);
    g_SettingsNeedSaving = false;
    Loop = std::thread([this] { App.Run(); });
    Fd = ConnectUnixSocket(App.SocketPath());
  }
  ~World() {
    if (Fd >= 0) close(Fd);
    App.Quit();
    Loop.join();
    g_SettingsNeedSaving = false;  // nothing of the benchmark is kept
    g_App = nullptr;
  }
};
std::unique_ptr<World> g_World;

World& WorldOf(int Size) {
  if (g_World == nullptr || g_World->Size != Size) {
    g_World.reset();
    g_World = std::make_unique<World>(Size);
  }
  return *g_World;
}

BMessage NameOfIndex(int32 Index) {
  BMessage Request(B_GET_PROPERTY);
  Request.AddSpecifier("Name");
  Request.AddSpecifier("Command", Index);
  return Request;
}

BMessage Create(const char* Name) {
  BMessage Request(B_CREATE_PROPERTY);
  Request.AddSpecifier("Command");
  Request.AddString("name", Name);
  return Request;
}

BMessage Rename(const char* From, const char* To) {
  BMessage Request(B_SET_PROPERTY);
  Request.AddSpecifier("Name");
  Request.AddSpecifier("Command", From);
  Request.AddString("data", To);
  return Request;
}

BMessage Delete(const char* Name) {
  BMessage Request(B_DELETE_PROPERTY);
  Request.AddSpecifier("Command", Name);
  return Request;
}

// Times of each kind of request, by name.
std::map<std::string, std::vector<double>> g_Times;

// Times one request into g_Times[Key]; false (and the benchmark skipped)
// when it fails.
bool Timed(benchmark::State& State, const std::string& Key, const BMessage& Request,
           bool NeedResult) {
  BMessage Reply;
  double Start = Now();
  status_t Status = RoundTrip(g_World->Fd, Request, &Reply);
  double Took = Now() - Start;
  std::string Why = Problem(Status, Reply, NeedResult);
  if (!Why.empty()) {
    State.SkipWithError((Key + ": " + Why).c_str());
    return false;
  }
  g_Times[Key].push_back(Took);
  return true;
}

// The first and the last index, in turn.
void BM_IndexSpecifier(benchmark::State& State) {
  WorldOf(kLarge);
  for (auto _ : State) {
    if (!Timed(State, "first", NameOfIndex(0), true)) break;
    if (!Timed(State, "last", NameOfIndex(kLarge - 1), true)) break;
  }
}
BENCHMARK(BM_IndexSpecifier)->UseRealTime()->MinTime(2);

void BM_CreateRenameDelete(benchmark::State& State) {
  const int Size = State.range(0);
  WorldOf(Size);
  const std::string At = "/" + std::to_string(Size);
  for (auto _ : State) {
    if (!Timed(State, "create" + At, Create("Bench Newcomer"), false)) break;
    if (!Timed(State, "rename" + At, Rename("Bench Newcomer", "Bench Renamed"), false)) break;
    if (!Timed(State, "delete" + At, Delete("Bench Renamed"), false)) break;
  }
}
BENCHMARK(BM_CreateRenameDelete)->Arg(kSmall)->Arg(kLarge)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  Sandbox Home;
  BenchResults Results;
  if (!Results.Run(&argc, argv)) return 1;
  g_World.reset();

  const char* IndexFigure = "Index specifier at 100,000: last vs first (medians)";
  std::string Failed = Results.Error("BM_IndexSpecifier/min_time:2.000/real_time");
  if (g_Times["last"].empty())
    PrintMissingFigure(IndexFigure, Failed.empty() ? "did not run" : Failed);
  else
    PrintRatioFigure(IndexFigure, Median(g_Times["last"]), Median(g_Times["first"]), 2);

  for (const char* Operation : {"create", "rename", "delete"}) {
    std::string Figure = std::string("A ") + Operation + " at 100,000 vs at 1,000 (medians)";
    std::vector<double>& Large = g_Times[std::string(Operation) + "/" + std::to_string(kLarge)];
    std::vector<double>& Small = g_Times[std::string(Operation) + "/" + std::to_string(kSmall)];
    if (Large.empty() || Small.empty())
      PrintMissingFigure(Figure, "did not run");
    else
      PrintRatioFigure(Figure, Median(Large), Median(Small), 1.5);
  }
  return 0;
}
