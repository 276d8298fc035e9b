// The figures a benchmark program reports: each one a measurement set
// against a baseline taken in the same run, with its target and whether
// the target holds. Every figure is printed as one tab-separated line
// starting with "FIGURE", which bench/run.sh gathers into its table.
#pragma once

#include <map>
#include <string>

// Runs the Google Benchmarks the command line selects, printing their usual
// report, and keeps each one's real time per iteration (the median when
// they are repeated).
class BenchResults {
 public:
  // False when the command line holds flags Google Benchmark does not know.
  bool Run(int* argc, char** argv);
  // Seconds per iteration, or a negative number when the benchmark did not
  // run or failed.
  double Seconds(const std::string& name) const;
  // Why the benchmark failed, empty when it did not.
  std::string Error(const std::string& name) const;

 private:
  friend class CollectingReporter;
  std::map<std::string, double> m_Seconds;
  std::map<std::string, std::string> m_Errors;
};

// "12.3 us", "4.56 ms", "1.20 s".
std::string FormatSeconds(double seconds);

// subject / baseline, which must be at most bound (no bound: 0).
void PrintRatioFigure(const std::string& figure, double subject, double baseline, double bound);
// subject at most bound seconds; the ratio to the baseline is given too.
void PrintTimeBoundFigure(const std::string& figure, double subject, double baseline,
                          double bound);
// How much the time grew from the small size to the large one, which must
// be at most bound (no bound: 0).
void PrintGrowthFigure(const std::string& figure, double small, double large, double bound);
// A figure that could not be measured, and why.
void PrintMissingFigure(const std::string& figure, const std::string& why);
// The raw line, for figures of other kinds.
void PrintFigureLine(const std::string& figure, const std::string& measured,
                     const std::string& baseline, const std::string& ratio,
                     const std::string& target, const std::string& verdict);
