/*
 * Runs the selected benchmarks, keeps one time in seconds for each name, and prints comparisons of
 * those times as tab-separated lines. Run has to come first: its reporter fills the maps that
 * Seconds and Error read. A negative time marks a failed or absent benchmark all the way through,
 * and the ratio, time-bound and growth printers turn it into an "n/a" line instead of dividing by
 * it.
 */
#include "Figures.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <vector>

// Adds to the usual console report by copying each result into a BenchResults, which it does not
// own and which must outlive it.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: run.sh keeps the report in a file.
  explicit CollectingReporter(BenchResults* results)
      : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular),
        m_Results(results) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) Keep(run);
  }

 private:
  void Keep(const Run& run) {
    // Benchmarks timed in real time carry "/real_time" in their names;
    // the figures look them up without it.
    std::string name = run.run_name.str();
    const std::string suffix = "/real_time";
    // The size test leaves a name that is nothing but the suffix as it is, so no key becomes
    // empty.
    if (name.size() > suffix.size() && name.ends_with(suffix))
      name.erase(name.size() - suffix.size());
    if (run.error_occurred) {
      m_Results->m_Errors[name] = run.error_message;
      // The entry overrides an earlier time of the same name, so a failure is not hidden by a
      // repetition that worked.
      m_Results->m_Seconds[name] = -1;
      return;
    }
    bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    bool single = run.run_type == Run::RT_Iteration;
    // Means, deviations and other aggregates are passed over.
    if (!median && !single) return;
    // A median, once there, wins over the single repetitions.
    if (single && m_HaveMedian.count(name)) return;
    if (median) m_HaveMedian[name] = true;
    // The adjusted time is per iteration in the run's own unit, and the multiplier is that unit's
    // count per second: 250 us / 1e6 = 0.00025 s.
    m_Results->m_Seconds[name] =
        run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }

  BenchResults* m_Results;
  std::map<std::string, bool> m_HaveMedian;
};

// Initialize takes the flags it knows out of argv, so whatever remains after the program's name is
// unrecognised.
bool BenchResults::Run(int* argc, char** argv) {
  benchmark::Initialize(argc, argv);
  if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return false;
  CollectingReporter reporter(this);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

double BenchResults::Seconds(const std::string& name) const {
  auto found = m_Seconds.find(name);
  return found == m_Seconds.end() ? -1 : found->second;
}

std::string BenchResults::Error(const std::string& name) const {
  auto found = m_Errors.find(name);
  if (found != m_Errors.end()) return found->second;
  // A name with neither a time nor an error was not run, perhaps because a filter left it out.
  return m_Seconds.count(name) ? "" : "did not run";
}

// Picks the largest unit that keeps the number at 1 or more, down to nanoseconds: 0.00025 is not
// below 1e-6 but is below 1e-3, so it gives "250.00 us".
std::string FormatSeconds(double seconds) {
  char text[32];
  if (seconds < 0)
    std::snprintf(text, sizeof text, "-");
  else if (seconds < 1e-6)
    std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
  else if (seconds < 1e-3)
    std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  else if (seconds < 1)
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  else
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

namespace {

std::string FormatRatio(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", ratio);
  return text;
}

// The baseline must be above zero because callers divide by it; the subject may be zero. On false
// the figure's line is already printed, so callers just return.
bool Measured(const std::string& figure, double subject, double baseline) {
  if (subject >= 0 && baseline > 0) return true;
  PrintMissingFigure(figure, "a benchmark failed (see above)");
  return false;
}

}  // namespace

void PrintFigureLine(const std::string& figure, const std::string& measured,
                     const std::string& baseline, const std::string& ratio,
                     const std::string& target, const std::string& verdict) {
  std::printf("FIGURE\t%s\t%s\t%s\t%s\t%s\t%s\n", figure.c_str(), measured.c_str(),
              baseline.c_str(), ratio.c_str(), target.c_str(), verdict.c_str());
  // Flushed line by line, so a figure already printed is not lost if the program later aborts.
  std::fflush(stdout);
}

// The verdict uses the unrounded ratio: 1.204 against a bound of 1.2 prints as "1.20x" and is
// still MISSED. A bound of 0 puts dashes for target and verdict.
void PrintRatioFigure(const std::string& figure, double subject, double baseline, double bound) {
  if (!Measured(figure, subject, baseline)) return;
  double ratio = subject / baseline;
  PrintFigureLine(figure, FormatSeconds(subject), FormatSeconds(baseline), FormatRatio(ratio),
                  bound > 0 ? "<= " + FormatRatio(bound) : "-",
                  bound > 0 ? (ratio <= bound ? "holds" : "MISSED") : "-");
}

// The bound is in seconds and judges the subject alone, yet a missing baseline still makes the
// whole figure "n/a".
void PrintTimeBoundFigure(const std::string& figure, double subject, double baseline,
                          double bound) {
  if (!Measured(figure, subject, baseline)) return;
  PrintFigureLine(figure, FormatSeconds(subject), FormatSeconds(baseline),
                  FormatRatio(subject / baseline), "<= " + FormatSeconds(bound),
                  subject <= bound ? "holds" : "MISSED");
}

void PrintGrowthFigure(const std::string& figure, double small, double large, double bound) {
  // The large size is the subject and the small one the baseline: 2 ms growing to 10 ms gives
  // 5.00x.
  if (!Measured(figure, large, small)) return;
  double growth = large / small;
  PrintFigureLine(figure, FormatSeconds(large), FormatSeconds(small), FormatRatio(growth),
                  bound > 0 ? "<= " + FormatRatio(bound) : "-",
                  bound > 0 ? (growth <= bound ? "holds" : "MISSED") : "-");
}

// The reason goes in the verdict column, so the line keeps its usual number of columns.
void PrintMissingFigure(const std::string& figure, const std::string& why) {
  PrintFigureLine(figure, "-", "-", "-", "-", "n/a: " + why);
}
