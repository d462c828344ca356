// A background task spawned and awaited from the main thread is one round
// trip between two threads; the anchor is the cheapest such round trip, a
// condition-variable ping-pong.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ratio.h"
#include "scheduler/executor.h"
#include "scheduler/linux_dispatcher.h"

namespace {

void BM_SpawnAwaitRoundTrip(benchmark::State& state) {
  auto dispatcher = std::make_shared<scheduler::LinuxDispatcher>();
  auto bg = scheduler::BackgroundExecutor::over(dispatcher);
  auto fg = scheduler::ForegroundExecutor::over(dispatcher);
  int n = 0;
  for (auto _ : state) {
    auto job = [&n] { return ++n; };
    benchmark::DoNotOptimize(fg.block(bg.spawn(std::move(job))));
  }
}
BENCHMARK(BM_SpawnAwaitRoundTrip)->UseRealTime();

void BM_CondvarPingPong(benchmark::State& state) {
  std::mutex m;
  std::condition_variable cv;
  int turn = 0;  // 0: main's turn, 1: the other thread's, 2: stop
  std::thread other([&] {
    std::unique_lock lock(m);
    for (;;) {
      cv.wait(lock, [&] { return turn != 0; });
      if (turn == 2) return;
      turn = 0;
      cv.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock lock(m);
    turn = 1;
    cv.notify_all();
    cv.wait(lock, [&] { return turn == 0; });
  }
  {
    std::lock_guard lock(m);
    turn = 2;
  }
  cv.notify_all();
  other.join();
}
BENCHMARK(BM_CondvarPingPong)->UseRealTime();
QZ_BENCH_RATIO(BM_SpawnAwaitRoundTrip, BM_CondvarPingPong, 3.0);

}  // namespace
