#pragma once
// Resource-report lines of the git layer ("[rr-cpu] git.…" on standard
// error), off by default. When off, a report site costs one read of an
// initialised flag; when on, lines go through a bounded queue (1024 lines)
// to a logger thread, so no git work ever waits for standard error and a
// stalled stderr drops lines instead of stalling anything.
//
//   if (qz_git::git_report_enabled()) qz_git::emit_rr_cpu_log(fmt::format(...));
//
// Switch: QZ_RR_GIT_RUNTIME_LOG when set, else QZ_RR_CPU_LOG. Threshold of
// the sweeps' timing lines: QZ_RR_CPU_LOG_MS (default 8). Both are read once.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qz_git {

// Wall clock in milliseconds since the epoch; 0 before it.
uint64_t now_unix_ms();
// Trimmed; empty, "0", "no", "off", "false" (any case) are off.
bool env_toggle_enabled(std::string_view value);
// The switch from the two variables' values (absent when unset).
bool resolve_report_switch(std::optional<std::string_view> git_runtime, std::optional<std::string_view> cpu);
// Whole milliseconds with an optional leading "+"; anything else gives 8.
std::chrono::milliseconds parse_report_threshold(std::optional<std::string_view> value);

bool git_report_enabled();
std::chrono::milliseconds report_threshold();
// Hands the line to the logger thread; dropped when full or off.
void emit_rr_cpu_log(std::string line);

// Milliseconds with two decimals.
std::string format_ms(std::chrono::steady_clock::duration d);

// A bounded multi-producer queue drained by one thread that hands each line
// to `write` (which returns false to stop). `try_push` never blocks.
class RrLogQueue {
 public:
  RrLogQueue(size_t capacity, std::function<bool(const std::string&)> write);
  ~RrLogQueue();
  RrLogQueue(const RrLogQueue&) = delete;
  RrLogQueue& operator=(const RrLogQueue&) = delete;

  bool start();  // false when the thread cannot be started
  bool try_push(std::string line);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace qz_git
