// Loading and saving the settings file of a library of 1,000, 10,000 and
// 100,000 Commands, and recomputing the relations of such a library. Loading is
// set against reading the file's bytes, saving against writing and
// syncing them, and the relations against looking up every Trigger in the
// registry, which is the least any recomputation must do.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <string>

#include "Figures.h"
#include "Library.h"
#include "Sandbox.h"
#include "app/KalvaneApp.h"
#include "app/SettingsFormat.h"
#include "app/SettingsWriter.h"

namespace {

KalvaneApp* g_BenchApp = nullptr;

// The registry holds exactly the library of Count Commands.
void UseLibrary(int Count) {
  if (static_cast<int>(g_BenchApp->m_CommandMap.size()) == Count) return;
  g_BenchApp->DeleteAllCommands();
  MakeLibrary(g_BenchApp, Count);
}

std::string SettingsPath() { return g_BenchApp->m_SettingsDirectoryPath + "/" + kSettingsFileName; }

// The settings file of the library of Count Commands, written once.
void WriteSettingsFile(int Count) {
  UseLibrary(Count);
  g_BenchApp->LoadSaveSettings(false);
}

std::string ReadFile(const std::string& Path) {
  std::string Bytes;
  int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return Bytes;
  char Buffer[65536];
  ssize_t Got;
  while ((Got = read(Fd, Buffer, sizeof Buffer)) > 0) Bytes.append(Buffer, Got);
  close(Fd);
  return Bytes;
}

void BM_SettingsLoad(benchmark::State& State) {
  WriteSettingsFile(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    g_BenchApp->DeleteAllCommands();  // the load's own clearing is not what is measured
    g_BenchApp->DeleteAllModels();
    State.ResumeTiming();
    g_BenchApp->LoadSaveSettings(true);
  }
  if (static_cast<int>(g_BenchApp->m_CommandMap.size()) != State.range(0))
    State.SkipWithError("the load did not bring back every Command");
}
BENCHMARK(BM_SettingsLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadBaseline(benchmark::State& State) {
  WriteSettingsFile(State.range(0));
  for (auto _ : State) benchmark::DoNotOptimize(ReadFile(SettingsPath()).size());
}
BENCHMARK(BM_ReadBaseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Only turning the file's bytes into one message: how much of a load is
// decoding.
void BM_UnflattenShare(benchmark::State& State) {
  WriteSettingsFile(State.range(0));
  const std::string Bytes = ReadFile(SettingsPath());
  for (auto _ : State) {
    BMessage Settings;
    if (Settings.Unflatten(Bytes.data(), Bytes.size()) != B_OK) {
      State.SkipWithError("the settings file does not unflatten");
      break;
    }
  }
}
BENCHMARK(BM_UnflattenShare)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SettingsSave(benchmark::State& State) {
  UseLibrary(State.range(0));
  for (auto _ : State) g_BenchApp->LoadSaveSettings(false);
}
BENCHMARK(BM_SettingsSave)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Only making the file's bytes, written where writing costs nothing: how
// much of a save is its own work.
void BM_SettingsMakeShare(benchmark::State& State) {
  UseLibrary(State.range(0));
  int Fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (auto _ : State)
    if (WriteSettingsMessage(*g_BenchApp, Fd) != B_OK) State.SkipWithError("the bytes are not made");
  close(Fd);
}
BENCHMARK(BM_SettingsMakeShare)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

double SecondsSince(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// The heap's huge-page pass, started by a pulse, over and its thread gone:
// a pulse forks no save before (KalvaneApp::Pulse).
void WaitForHugePagePass() {
  while (!g_BenchApp->m_HeapHugePages.Settled())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The pulse's save of a large library: with LoopShare, only the time the
// loop is held (the fork, then the pulse that reaps the child), which is
// what a request can wait behind; else the whole save, from the fork to
// the file in place.
void BackgroundSave(benchmark::State& State, bool LoopShare) {
  // The library as a start-up leaves it: loaded from its file, its objects
  // wherever the load's threads put them.
  WriteSettingsFile(State.range(0));
  g_BenchApp->DeleteAllCommands();
  g_BenchApp->DeleteAllModels();
  g_BenchApp->LoadSaveSettings(true);
  g_BenchApp->m_LeastCommandsForBackgroundSave = 0;
  // As the pulses after a load do, before any save: the heap goes into
  // huge pages.
  g_BenchApp->ReapBackgroundSave(false);
  for (auto _ : State) {
    WaitForHugePagePass();  // each reap starts one
    auto Start = std::chrono::steady_clock::now();
    g_BenchApp->SaveSettingsAtPulse();
    double Held = SecondsSince(Start);
    siginfo_t Info{};  // the child's end, without reaping it
    waitid(P_PID, g_BenchApp->m_SaveChildPid, &Info, WEXITED | WNOWAIT);
    auto Finish = std::chrono::steady_clock::now();
    g_BenchApp->ReapBackgroundSave(false);
    Held += SecondsSince(Finish);
    State.SetIterationTime(LoopShare ? Held : SecondsSince(Start));
    if (g_BenchApp->m_LastPulseSaveFailed) State.SkipWithError("the background save failed");
  }
}
void BM_BackgroundSaveLoopShare(benchmark::State& State) { BackgroundSave(State, true); }
void BM_BackgroundSaveWhole(benchmark::State& State) { BackgroundSave(State, false); }
// A fixed count of saves: each takes the whole save's time whatever share
// is measured, and a short share would otherwise ask for hundreds.
constexpr int kBackgroundSaves = 12;
BENCHMARK(BM_BackgroundSaveLoopShare)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(kBackgroundSaves)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundSaveWhole)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(kBackgroundSaves)
    ->Unit(benchmark::kMillisecond);
std::string BackgroundSaveName(const char* Share) {
  return std::string("BM_BackgroundSave") + Share + "/100000/iterations:" +
         std::to_string(kBackgroundSaves) + "/manual_time";
}

// The same bytes written to a new file, synced, and renamed into place.
void BM_WriteBaseline(benchmark::State& State) {
  WriteSettingsFile(State.range(0));
  const std::string Bytes = ReadFile(SettingsPath());
  const std::string Path = g_BenchApp->m_SettingsDirectoryPath + "/raw";
  for (auto _ : State) {
    int Fd = open((Path + ".new").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (Fd < 0 || write(Fd, Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size()) ||
        fsync(Fd) != 0) {
      State.SkipWithError("cannot write the raw file");
      if (Fd >= 0) close(Fd);
      break;
    }
    close(Fd);
    rename((Path + ".new").c_str(), Path.c_str());
  }
}
BENCHMARK(BM_WriteBaseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
// As many writes as the pulse's saves make: the first writes of a file
// this large run several times slower than later ones, while the page
// cache finds its pages, and a single one measures only that.
BENCHMARK(BM_WriteBaseline)
    ->Arg(100000)
    ->Iterations(kBackgroundSaves)
    ->Unit(benchmark::kMillisecond);
std::string LargeWriteBaselineName() {
  return "BM_WriteBaseline/100000/iterations:" + std::to_string(kBackgroundSaves);
}

void BM_RecalculateAncestry(benchmark::State& State) {
  UseLibrary(State.range(0));
  for (auto _ : State) g_BenchApp->RecalculateAncestry();
}
BENCHMARK(BM_RecalculateAncestry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TriggerLookupBaseline(benchmark::State& State) {
  UseLibrary(State.range(0));
  for (auto _ : State)
    for (auto& [Name, CommandPntr] : g_BenchApp->m_CommandMap)
      benchmark::DoNotOptimize(g_BenchApp->InternalFindCommand(CommandPntr->m_Trigger.c_str()));
}
BENCHMARK(BM_TriggerLookupBaseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void PrintSizeFigures(const BenchResults& Results, const std::string& What,
                      const std::string& Subject, const std::string& Baseline,
                      const std::string& BaselineLabel) {
  double Small = Results.Seconds(Subject + "/1000");
  double Large = Results.Seconds(Subject + "/10000");
  PrintRatioFigure(What + ", 1,000 Commands vs " + BaselineLabel, Small,
                   Results.Seconds(Baseline + "/1000"), 0);
  PrintTimeBoundFigure(What + ", 10,000 Commands vs " + BaselineLabel, Large,
                       Results.Seconds(Baseline + "/10000"), 0.1);
  PrintGrowthFigure(What + ", growth 1,000 -> 10,000", Small, Large, 12);
  // How the baseline itself grows tells what the memory hierarchy adds.
  PrintGrowthFigure("  baseline (" + BaselineLabel + "), growth 1,000 -> 10,000",
                    Results.Seconds(Baseline + "/1000"), Results.Seconds(Baseline + "/10000"), 0);
}

}  // namespace

int main(int argc, char** argv) {
  Sandbox Home;
  KalvaneApp App;
  g_App = g_BenchApp = &App;
  BenchResults Results;
  bool Ran = Results.Run(&argc, argv);
  if (Ran) {
    PrintSizeFigures(Results, "Settings load", "BM_SettingsLoad", "BM_ReadBaseline",
                     "reading the file");
    PrintRatioFigure("  of which Unflatten of the file, 10,000 Commands (share of the load)",
                     Results.Seconds("BM_UnflattenShare/10000"),
                     Results.Seconds("BM_SettingsLoad/10000"), 0);
    PrintTimeBoundFigure("Loop held by a pulse save, 100,000 Commands (the fork and the reap)",
                         Results.Seconds(BackgroundSaveName("LoopShare")),
                         Results.Seconds(LargeWriteBaselineName()), 0.020);
    PrintTimeBoundFigure("  the same save in the loop, 100,000 Commands",
                         Results.Seconds("BM_SettingsSave/100000"),
                         Results.Seconds(LargeWriteBaselineName()), 0.020);
    PrintRatioFigure("  of which making the bytes, 100,000 Commands (share of the loop's save)",
                     Results.Seconds("BM_SettingsMakeShare/100000"),
                     Results.Seconds("BM_SettingsSave/100000"), 0);
    PrintRatioFigure("Pulse save as a whole, 100,000 Commands vs writing+syncing the bytes",
                     Results.Seconds(BackgroundSaveName("Whole")),
                     Results.Seconds(LargeWriteBaselineName()), 2);
    PrintRatioFigure("Settings load, 100,000 Commands vs reading the file",
                     Results.Seconds("BM_SettingsLoad/100000"),
                     Results.Seconds("BM_ReadBaseline/100000"), 5);
    PrintSizeFigures(Results, "Settings save", "BM_SettingsSave", "BM_WriteBaseline",
                     "writing+syncing the bytes");
    PrintSizeFigures(Results, "RecalculateAncestry", "BM_RecalculateAncestry",
                     "BM_TriggerLookupBaseline", "a Trigger lookup each");
  }
  g_SettingsNeedSaving = false;
  g_App = nullptr;
  return Ran ? 0 : 1;
}
