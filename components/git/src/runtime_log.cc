#include "runtime_log.h"

#include <fmt/format.h>

#include "git/rr_log.h"

namespace qz_git {

std::string request_line(uint64_t ts_ms, std::string_view trigger, bool summary_and_detail, uint64_t refresh_generation,
                         uint64_t detail_requested_generation, InFlight f, std::string_view repo) {
  return fmt::format(
      "[rr-cpu] git.runtime.request ts_ms={} trigger={} plan={} refresh_generation={} detail_requested_generation={} "
      "in_flight=summary:{} detail:{} fs_summary:{} fs_detail:{} repo={}",
      ts_ms, trigger, summary_and_detail ? "summary_and_detail" : "summary_only", refresh_generation,
      detail_requested_generation, f.summary, f.detail, f.fs_summary, f.fs_detail, repo);
}

std::string task_line(uint64_t ts_ms, std::string_view kind, uint64_t generation, uint64_t refresh_generation, bool stale,
                      bool success, std::chrono::steady_clock::duration queue_wait,
                      std::chrono::steady_clock::duration sweep, std::chrono::steady_clock::duration task,
                      const std::optional<std::string>& error, std::string_view repo) {
  std::string head = fmt::format(
      "[rr-cpu] git.runtime.task ts_ms={} kind={} generation={} refresh_generation={} stale={} success={} "
      "queue_wait_ms={} sweep_ms={} task_ms={}",
      ts_ms, kind, generation, refresh_generation, stale, success, format_ms(queue_wait), format_ms(sweep),
      format_ms(task));
  if (error) return fmt::format("{} error={} repo={}", head, *error, repo);
  return fmt::format("{} repo={}", head, repo);
}

}  // namespace qz_git
