// The status suite at the size of a large library: the Status of all
// 10,000 Commands in one reply, set against flattening a message of the
// same size, and the start-up with a history of 100 runs of every Command,
// set against the start-up without one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Figures.h"
#include "Library.h"
#include "Sandbox.h"
#include "app/KalvaneApp.h"
#include "scripting/StatusSuite.h"
#include "storage/FindDirectory.h"
#include "storage/Path.h"

namespace {

KalvaneApp* g_BenchApp = nullptr;
constexpr int kLibrarySize = 10000;
constexpr int kRunsEach = 100;

// The reply to "get Status" of the application, as the loop builds it.
void AnswerStatusOfAll(BMessage* ReplyPntr) {
  BMessage Request(B_GET_PROPERTY);
  Request.AddSpecifier("Status");
  char ErrorText[256];
  ScriptingRequest Answer{&Request,         ReplyPntr, nullptr,   B_GET_PROPERTY,
                          B_DIRECT_SPECIFIER, "Status",  B_ERROR,   ErrorText,
                          sizeof(ErrorText)};
  DispatchAppStatusProperty(g_BenchApp, Answer);
}

// Answering includes making the bytes that go out.
void BM_StatusOfAll(benchmark::State& State) {
  for (auto _ : State) {
    BMessage Reply(B_REPLY);
    AnswerStatusOfAll(&Reply);
    std::string Bytes(Reply.FlattenedSize(), '\0');
    Reply.Flatten(Bytes.data(), Bytes.size());
    benchmark::DoNotOptimize(Bytes.data());
  }
}
BENCHMARK(BM_StatusOfAll)->Unit(benchmark::kMillisecond);

void BM_FlattenSameSizeBaseline(benchmark::State& State) {
  BMessage Reply(B_REPLY);
  AnswerStatusOfAll(&Reply);
  State.counters["bytes"] = double(Reply.FlattenedSize());
  for (auto _ : State) {
    std::string Bytes(Reply.FlattenedSize(), '\0');
    Reply.Flatten(Bytes.data(), Bytes.size());
    benchmark::DoNotOptimize(Bytes.data());
  }
}
BENCHMARK(BM_FlattenSameSizeBaseline)->Unit(benchmark::kMillisecond);

// The settings file of the library, and a history file of kRunsEach
// finished runs of every Command, written through the history's own
// appends as the application would have written them.
void WriteStartUpFiles() {
  g_BenchApp->LoadSaveSettings(false);
  std::string StateFolder;
  find_directory(B_USER_VAR_DIRECTORY, &StateFolder, false);
  RunHistory Writer;
  Writer.Load(JoinPath(JoinPath(StateFolder, "QORVKalvane"), "History"));
  for (int Run = 0; Run < kRunsEach; Run++) {
    for (const auto& [Name, CommandPntr] : g_BenchApp->m_CommandMap) {
      Writer.RunStarted(Name, 1800000000 + Run * 60, 0);
      Writer.RunEnded(Name, 1800000000 + Run * 60 + 5, Run % 3, false, 100, 0);
    }
  }
}

// Each start-up begins with no Commands and no runs; letting go of those of
// the start-up before is not part of it.
void StartUp(benchmark::State& State, bool WithHistory) {
  for (auto _ : State) {
    State.PauseTiming();
    g_BenchApp->DeleteAllCommands();
    g_BenchApp->DeleteAllModels();
    g_BenchApp->m_RunHistory.KeepOnly([](const std::string&) { return false; });
    State.ResumeTiming();
    g_BenchApp->LoadSaveSettings(true);
    if (WithHistory) g_BenchApp->LoadRunHistory();
  }
  if (WithHistory && g_BenchApp->m_RunHistory.Runs(LibraryCommandName(0)) == nullptr)
    State.SkipWithError("the history was not loaded");
}

void BM_StartUpWithHistory(benchmark::State& State) { StartUp(State, true); }
BENCHMARK(BM_StartUpWithHistory)->Unit(benchmark::kMillisecond);

void BM_StartUpBaseline(benchmark::State& State) { StartUp(State, false); }
BENCHMARK(BM_StartUpBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Sandbox Home;
  KalvaneApp App;
  g_App = g_BenchApp = &App;
  MakeLibrary(&App, kLibrarySize);
  // Every Command has run once this session, as in a library in use.
  for (const auto& [Name, CommandPntr] : App.m_CommandMap) {
    App.RunStarted(*CommandPntr);
    App.RunEnded(*CommandPntr);
  }
  WriteStartUpFiles();
  // The repetitions of the benchmarks take turns, so that a change in the
  // machine's load falls on a figure's two sides alike; the command line
  // comes after, so that it can say otherwise.
  char Interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> Arguments(argv, argv + argc + 1);
  Arguments.insert(Arguments.begin() + 1, Interleave);
  int Count = argc + 1;
  BenchResults Results;
  bool Ran = Results.Run(&Count, Arguments.data());
  if (Ran) {
    PrintRatioFigure("Status of all 10,000 Commands in one reply vs flattening a message of its size",
                     Results.Seconds("BM_StatusOfAll"),
                     Results.Seconds("BM_FlattenSameSizeBaseline"), 3);
    PrintRatioFigure("Start-up of 10,000 Commands with 100 runs each in the history vs without",
                     Results.Seconds("BM_StartUpWithHistory"),
                     Results.Seconds("BM_StartUpBaseline"), 1.2);
  }
  g_SettingsNeedSaving = false;
  g_App = nullptr;
  return Ran ? 0 : 1;
}
