// The pulse's poll of a library of 10,000 ready Commands whose Triggers do
// not fire, against the least a poll can do: visiting each Command once.
// Both are measured twice: with the library in the caches, as a tight loop
// leaves it, and with the caches emptied first, as the application finds
// the library after sleeping a fifth of a second between pulses while the
// rest of the machine goes on.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "Figures.h"
#include "Library.h"
#include "Sandbox.h"
#include "app/KalvaneApp.h"

namespace {

constexpr int kLibrarySize = 10000;

tm LocalTimeNow() {
  time_t Now = time(nullptr);
  tm LocalTime{};
  localtime_r(&Now, &LocalTime);
  return LocalTime;
}

// Writes over more memory than the last-level cache holds.
void EmptyCaches(benchmark::State& State) {
  static std::vector<char> Sweep(128 << 20);
  State.PauseTiming();
  for (size_t At = 0; At < Sweep.size(); At += 64) Sweep[At]++;
  benchmark::ClobberMemory();
  State.ResumeTiming();
}

void BM_PollReady(benchmark::State& State) {
  const tm Now = LocalTimeNow();
  const bool Cold = State.range(0) != 0;
  for (auto _ : State) {
    if (Cold) EmptyCaches(State);
    for (auto& [Name, CommandPntr] : g_App->m_CommandMap) CommandPntr->PollAndUpdate(&Now);
  }
  for (auto& [Name, CommandPntr] : g_App->m_CommandMap)
    if (CommandPntr->m_CommandState != CS_READY_TO_RUN) {
      State.SkipWithError("a Command left the ready state: a Trigger fired");
      break;
    }
}
BENCHMARK(BM_PollReady)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_VisitBaseline(benchmark::State& State) {
  const bool Cold = State.range(0) != 0;
  for (auto _ : State) {
    if (Cold) EmptyCaches(State);
    for (auto& [Name, CommandPntr] : g_App->m_CommandMap)
      benchmark::DoNotOptimize(CommandPntr->IsRunningOrWaiting());
  }
}
BENCHMARK(BM_VisitBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Sandbox Home;
  KalvaneApp App;
  g_App = &App;
  MakeLibrary(&App, kLibrarySize);
  BenchResults Results;
  bool Ran = Results.Run(&argc, argv);
  const char* Labels[] = {"Poll of 10,000 ready Commands, caches warm, vs visiting each",
                          "Poll of 10,000 ready Commands, caches cold, vs visiting each"};
  for (int Cold = 0; Ran && Cold < 2; Cold++) {
    std::string Arg = "/" + std::to_string(Cold);
    std::string Failed = Results.Error("BM_PollReady" + Arg);
    if (!Failed.empty())
      PrintMissingFigure(Labels[Cold], Failed);
    else
      PrintTimeBoundFigure(Labels[Cold], Results.Seconds("BM_PollReady" + Arg),
                           Results.Seconds("BM_VisitBaseline" + Arg), 0.0005);
  }
  g_SettingsNeedSaving = false;
  g_App = nullptr;
  return Ran ? 0 : 1;
}
