// Shared strings are copied wherever labels and identifiers travel; a copy
// must stay far cheaper than copying the text.

#include <benchmark/benchmark.h>

#include <string>

#include "ratio.h"
#include "util/arc_cow.h"
#include "util/shell.h"

namespace {

const std::string kText(64, 'x');

void BM_ArcCowCopy(benchmark::State& state) {
  util::ArcCow shared(kText);
  for (auto _ : state) {
    util::ArcCow copy = shared;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_ArcCowCopy);

void BM_StringCopy(benchmark::State& state) {
  for (auto _ : state) {
    std::string copy = kText;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_StringCopy);
QZ_BENCH_RATIO(BM_ArcCowCopy, BM_StringCopy, 1.0);

void BM_PosixQuote(benchmark::State& state) {
  util::shell::ShellKind kind = util::shell::ShellKind::Bash;
  const std::string arg = "/Users/me/My Projects/it's a \"test\"/$HOME/file.txt";
  for (auto _ : state) benchmark::DoNotOptimize(kind.try_quote(arg));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(arg.size()));
}
BENCHMARK(BM_PosixQuote);

}  // namespace
