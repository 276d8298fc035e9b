// The pulse's poll of a library of 10,000 ready Commands whose Triggers do
// not fire, against the least a poll can do: visiting each Command once.
#include <benchmark/benchmark.h>

#include <ctime>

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

void BM_PollReady(benchmark::State& State) {
  const tm Now = LocalTimeNow();
  for (auto _ : State)
    for (auto& [Name, CommandPntr] : g_App->m_CommandMap) CommandPntr->PollAndUpdate(&Now);
  for (auto& [Name, CommandPntr] : g_App->m_CommandMap)
    if (CommandPntr->m_CommandState != CS_READY_TO_RUN) {
      State.SkipWithError("a Command left the ready state: a Trigger fired");
      break;
    }
}
BENCHMARK(BM_PollReady)->Unit(benchmark::kMicrosecond);

void BM_VisitBaseline(benchmark::State& State) {
  for (auto _ : State)
    for (auto& [Name, CommandPntr] : g_App->m_CommandMap)
      benchmark::DoNotOptimize(CommandPntr->IsRunningOrWaiting());
}
BENCHMARK(BM_VisitBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Sandbox Home;
  KalvaneApp App;
  g_App = &App;
  MakeLibrary(&App, kLibrarySize);
  BenchResults Results;
  bool Ran = Results.Run(&argc, argv);
  if (Ran) {
    std::string Failed = Results.Error("BM_PollReady");
    if (!Failed.empty())
      PrintMissingFigure("Poll of 10,000 ready Commands vs visiting each", Failed);
    else
      PrintTimeBoundFigure("Poll of 10,000 ready Commands vs visiting each",
                           Results.Seconds("BM_PollReady"), Results.Seconds("BM_VisitBaseline"),
                           0.0005);
  }
  g_SettingsNeedSaving = false;
  g_App = nullptr;
  return Ran ? 0 : 1;
}
