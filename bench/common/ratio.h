#pragma once
// Ratios against an anchor measured in the same run.
//
// A goal such as "within 3x of a condition-variable ping-pong" is only
// meaningful against a baseline taken on the same machine at the same time:
//
//   BENCHMARK(BM_TaskRoundTrip);
//   BENCHMARK(BM_CondvarPingPong);
//   QZ_BENCH_RATIO(BM_TaskRoundTrip, BM_CondvarPingPong, 3.0);
//
// After all benchmarks ran, each ratio (real time per iteration of the first
// over the second) is printed with the goal and whether it was met.

#include <string>

namespace qz_bench {

int register_ratio(std::string subject, std::string anchor, double goal);

}  // namespace qz_bench

#define QZ_BENCH_CONCAT_(a, b) a##b
#define QZ_BENCH_CONCAT(a, b) QZ_BENCH_CONCAT_(a, b)
#define QZ_BENCH_RATIO(subject, anchor, goal) \
  static int QZ_BENCH_CONCAT(qz_ratio_, __LINE__) = ::qz_bench::register_ratio(#subject, #anchor, goal)
