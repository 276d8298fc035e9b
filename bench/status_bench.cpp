// The status suite at the size of a large library: the Status of all
// 10,000 Commands in one reply, set against flattening a message of the
// same size, and the start-up with a history of 100 runs of every Command,
// set against the start-up without one, the two timed in turn.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>
#include <vector>

#include "Client.h"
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

double TimedStartUp(bool WithHistory);

// The library that Status of all is asked about is as a start-up leaves
// it: loaded from its settings file, its runs from its history. The
// start-up benchmark loads libraries in between, so each repetition of the
// two benchmarks below makes it so again if the map changed since, and
// asks once untimed: both then time the same reply, from the kept status
// messages, as a library that is asked again and again gives it.
uint64 g_StatusLibraryMapVersion = ~uint64(0);

void ReadyStatusLibrary() {
  if (g_BenchApp->m_CommandMapVersion != g_StatusLibraryMapVersion) {
    TimedStartUp(true);
    g_StatusLibraryMapVersion = g_BenchApp->m_CommandMapVersion;
  }
  BMessage Reply(B_REPLY);
  AnswerStatusOfAll(&Reply);
}

// Answering includes making the bytes that go out.
void BM_StatusOfAll(benchmark::State& State) {
  ReadyStatusLibrary();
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
  ReadyStatusLibrary();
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

// One start-up from no Commands and no runs, in seconds; letting go of
// those of the start-up before is not part of it.
double TimedStartUp(bool WithHistory) {
  g_BenchApp->DeleteAllCommands();
  g_BenchApp->DeleteAllModels();
  g_BenchApp->m_RunHistory.KeepOnly(0, [](size_t) { return ""; });
  double Start = Now();
  if (WithHistory)
    g_BenchApp->LoadSettingsAndRunHistory();
  else
    g_BenchApp->LoadSaveSettings(true);
  return Now() - Start;
}

// Loading the history adds less to a start-up than the other programs on
// the machine move it from one moment to the next, so the two start-ups
// take turns, each going first in every other pair, and the figure is of
// the medians of each.
std::map<bool, std::vector<double>> g_StartUpTimes;  // by "with the history"

void BM_StartUpWithAndWithoutHistory(benchmark::State& State) {
  bool HistoryFirst = true;
  for (auto _ : State) {
    for (bool WithHistory : {HistoryFirst, !HistoryFirst}) {
      g_StartUpTimes[WithHistory].push_back(TimedStartUp(WithHistory));
      if (WithHistory && g_BenchApp->m_RunHistory.Runs(LibraryCommandName(0)) == nullptr) {
        State.SkipWithError("the history was not loaded");
        return;
      }
    }
    HistoryFirst = !HistoryFirst;
  }
}
BENCHMARK(BM_StartUpWithAndWithoutHistory)->Unit(benchmark::kMillisecond)->MinTime(2);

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
    const char* StartUpFigure =
        "Start-up of 10,000 Commands with 100 runs each in the history vs without";
    std::string Failed = Results.Error("BM_StartUpWithAndWithoutHistory/min_time:2.000");
    if (!Failed.empty() || g_StartUpTimes[true].empty())
      PrintMissingFigure(StartUpFigure, Failed.empty() ? "did not run" : Failed);
    else
      PrintRatioFigure(StartUpFigure, Median(g_StartUpTimes[true]), Median(g_StartUpTimes[false]),
                       1.2);
  }
  g_SettingsNeedSaving = false;
  g_App = nullptr;
  return Ran ? 0 : 1;
}
