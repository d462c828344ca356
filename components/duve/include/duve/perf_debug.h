#pragma once
// Entity render diagnostics: which entities make the interface work hardest.
//
// Switched on with `QZ_RR_ENTITY_LOG`, it counts per entity how often it was
// notified and how often its view painted (optionally also from which source
// lines notifications came) and, once per reporting window, logs a ranked
// report of "[rr-entity] ..." lines. Switched off, every hook costs one read
// of a cached flag.
//
//   QZ_RR_ENTITY_LOG=1 QZ_RR_ENTITY_WINDOW_MS=1000 quorvex
//
// Any thread may record; the counts live behind one process-wide mutex.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "duve/entity_id.h"

namespace duve::perf_debug {

// Unset, empty, "0", "no", "off", "false" (any case, trimmed) are off.
bool env_toggle_enabled(std::optional<std::string_view> value);
// Milliseconds: "+"? digits; anything else, overflow or 0 give `fallback`.
uint64_t parse_millis(std::optional<std::string_view> value, uint64_t fallback);
// A count: as milliseconds, with 0 or invalid giving 8 and at most 50.
size_t parse_capped_count(std::optional<std::string_view> value);
// "ZOZ_MEASUREMENTS" is exactly "true" or "1".
bool measurements_enabled();

void record_notify(EntityId entity, const char* file, uint32_t line);
void record_paint(EntityId entity);
void register_entity_type(EntityId entity, std::string_view type_name);

struct NotifyRow {
  uint64_t entity_id;
  std::string type;
  uint64_t count;
};
struct CallsiteRow {
  std::string type;
  std::string file;
  uint32_t line;
  uint64_t count;
};
struct Report {
  std::chrono::nanoseconds elapsed;
  uint64_t notify_total = 0;
  uint64_t paint_total = 0;
  std::vector<NotifyRow> notify_rows;
  std::vector<NotifyRow> paint_rows;
  std::vector<CallsiteRow> callsite_rows;
};

// The report lines, as `print_report` logs them.
std::vector<std::string> report_lines(const Report& report, int64_t timestamp_ms);
void print_report(const Report& report);

// The counting with explicit settings, for tests.
struct Settings {
  bool enabled = false;
  std::chrono::milliseconds window{2000};
  size_t top = 8;
  bool callsites = false;
  size_t callsite_top = 8;
  std::optional<std::string> type_filter;
};
class Recorder {
 public:
  explicit Recorder(Settings settings) : settings_(std::move(settings)) {}
  // Each returns a report when the window ended.
  std::optional<Report> notify(EntityId entity, const char* file, uint32_t line, std::chrono::steady_clock::time_point now);
  std::optional<Report> paint(EntityId entity, std::chrono::steady_clock::time_point now);
  void register_type(EntityId entity, std::string_view type_name);

 private:
  std::optional<Report> try_collect(std::chrono::steady_clock::time_point now);
  std::string type_of(uint64_t entity) const;

  struct CallsiteKey {
    uint64_t entity;
    std::string file;
    uint32_t line;
    bool operator==(const CallsiteKey&) const = default;
  };
  struct CallsiteHash {
    size_t operator()(const CallsiteKey& k) const {
      return std::hash<uint64_t>{}(k.entity) ^ (std::hash<std::string>{}(k.file) * 31) ^ k.line;
    }
  };

  Settings settings_;
  std::optional<std::chrono::steady_clock::time_point> window_start_;
  std::unordered_map<uint64_t, uint64_t> notify_counts_;
  std::unordered_map<uint64_t, uint64_t> paint_counts_;
  std::unordered_map<CallsiteKey, uint64_t, CallsiteHash> callsite_counts_;
  std::unordered_map<uint64_t, std::string> types_;
};

}  // namespace duve::perf_debug
