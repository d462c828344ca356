#pragma once
// The "[rr-cpu] git.runtime.…" lines of the git runtime.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qz_git {

struct InFlight {
  bool summary, detail, fs_summary, fs_detail;
};

std::string request_line(uint64_t ts_ms, std::string_view trigger, bool summary_and_detail, uint64_t refresh_generation,
                         uint64_t detail_requested_generation, InFlight in_flight, std::string_view repo);
std::string task_line(uint64_t ts_ms, std::string_view kind, uint64_t generation, uint64_t refresh_generation, bool stale,
                      bool success, std::chrono::steady_clock::duration queue_wait,
                      std::chrono::steady_clock::duration sweep, std::chrono::steady_clock::duration task,
                      const std::optional<std::string>& error, std::string_view repo);

}  // namespace qz_git
