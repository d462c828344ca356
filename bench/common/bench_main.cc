// The main of every benchmark binary: runs the benchmarks, then prints the
// ratios registered with QZ_BENCH_RATIO.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <vector>

#include "ratio.h"

namespace qz_bench {
namespace {

struct Ratio {
  std::string subject;
  std::string anchor;
  double goal;
};

std::vector<Ratio>& ratios() {
  static std::vector<Ratio> r;
  return r;
}

// Remembers the real time per iteration of every run while printing as usual.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int register_ratio(std::string subject, std::string anchor, double goal) {
  ratios().push_back({std::move(subject), std::move(anchor), goal});
  return 0;
}

}  // namespace qz_bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qz_bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& r : qz_bench::ratios()) {
    auto s = reporter.times.find(r.subject), a = reporter.times.find(r.anchor);
    if (s == reporter.times.end() || a == reporter.times.end() || a->second <= 0) continue;
    double ratio = s->second / a->second;
    fmt::print("ratio {} / {} = {:.2f} (goal <= {:.2f}: {})\n", r.subject, r.anchor, ratio, r.goal,
               ratio <= r.goal ? "met" : "NOT met");
  }
  benchmark::Shutdown();
  return 0;
}
