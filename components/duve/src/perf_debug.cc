#include "duve/perf_debug.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "util/env.h"
#include "util/log.h"

namespace duve::perf_debug {
namespace {

using util::env::get;

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::optional<uint64_t> parse_unsigned(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  std::string_view text = trim(*value);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (out > (UINT64_MAX - digit) / 10) return std::nullopt;
    out = out * 10 + digit;
  }
  return out;
}

const Settings& settings() {
  static const Settings s = [] {
    Settings out;
    out.enabled = env_toggle_enabled(get("QZ_RR_ENTITY_LOG"));
    out.window = std::chrono::milliseconds(parse_millis(get("QZ_RR_ENTITY_WINDOW_MS"), 2000));
    out.top = parse_capped_count(get("QZ_RR_ENTITY_TOP"));
    if (out.enabled) {
      std::fprintf(stderr, "[rr-entity] enabled window_ms=%llu top=%zu\n",
                   static_cast<unsigned long long>(out.window.count()), out.top);
    }
    return out;
  }();
  return s;
}

// The call-site switches are read at their first use while recording.
const Settings& callsite_settings() {
  static const Settings s = [] {
    Settings out = settings();
    out.callsites = env_toggle_enabled(get("QZ_RR_ENTITY_NOTIFY_CALLSITE"));
    out.callsite_top = parse_capped_count(get("QZ_RR_ENTITY_NOTIFY_CALLSITE_TOP"));
    if (auto filter = get("QZ_RR_ENTITY_NOTIFY_CALLSITE_TYPE"); filter && !trim(*filter).empty()) {
      out.type_filter = std::string(trim(*filter));
    }
    if (out.callsites) {
      std::fprintf(stderr, "[rr-entity] notify-callsite enabled top=%zu type_filter=%s\n", out.callsite_top,
                   out.type_filter ? out.type_filter->c_str() : "<none>");
    }
    return out;
  }();
  return s;
}

struct Global {
  std::mutex mutex;
  Recorder recorder{callsite_settings()};
};

Global& global() {
  static Global g;
  return g;
}

}  // namespace

bool env_toggle_enabled(std::optional<std::string_view> value) {
  if (!value) return false;
  std::string lowered(trim(*value));
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  return !(lowered.empty() || lowered == "0" || lowered == "no" || lowered == "off" || lowered == "false");
}

uint64_t parse_millis(std::optional<std::string_view> value, uint64_t fallback) {
  auto parsed = parse_unsigned(value);
  return parsed && *parsed != 0 ? *parsed : fallback;
}

size_t parse_capped_count(std::optional<std::string_view> value) {
  auto parsed = parse_unsigned(value);
  if (!parsed || *parsed == 0) return 8;
  return static_cast<size_t>(std::min<uint64_t>(*parsed, 50));
}

bool measurements_enabled() {
  static const bool on = [] {
    auto value = get("ZOZ_MEASUREMENTS");
    return value && (*value == "true" || *value == "1");
  }();
  return on;
}

void record_notify(EntityId entity, const char* file, uint32_t line) {
  if (!settings().enabled) return;
  std::optional<Report> report;
  {
    std::lock_guard lock(global().mutex);
    report = global().recorder.notify(entity, file, line, std::chrono::steady_clock::now());
  }
  if (report) print_report(*report);
}

void record_paint(EntityId entity) {
  if (!settings().enabled) return;
  std::optional<Report> report;
  {
    std::lock_guard lock(global().mutex);
    report = global().recorder.paint(entity, std::chrono::steady_clock::now());
  }
  if (report) print_report(*report);
}

void register_entity_type(EntityId entity, std::string_view type_name) {
  if (!settings().enabled) return;
  std::lock_guard lock(global().mutex);
  global().recorder.register_type(entity, type_name);
}

std::optional<Report> Recorder::notify(EntityId entity, const char* file, uint32_t line,
                                       std::chrono::steady_clock::time_point now) {
  if (!settings_.enabled) return std::nullopt;
  if (!window_start_) window_start_ = now;
  ++notify_counts_[entity.as_u64()];
  if (settings_.callsites) ++callsite_counts_[CallsiteKey{entity.as_u64(), file ? file : "", line}];
  return try_collect(now);
}

std::optional<Report> Recorder::paint(EntityId entity, std::chrono::steady_clock::time_point now) {
  if (!settings_.enabled) return std::nullopt;
  if (!window_start_) window_start_ = now;
  ++paint_counts_[entity.as_u64()];
  return try_collect(now);
}

void Recorder::register_type(EntityId entity, std::string_view type_name) {
  if (settings_.enabled) types_[entity.as_u64()] = std::string(type_name);
}

std::string Recorder::type_of(uint64_t entity) const {
  auto it = types_.find(entity);
  return it == types_.end() ? "<unknown>" : it->second;
}

std::optional<Report> Recorder::try_collect(std::chrono::steady_clock::time_point now) {
  if (!window_start_) return std::nullopt;
  auto elapsed = now > *window_start_ ? now - *window_start_ : std::chrono::nanoseconds(0);
  if (elapsed < settings_.window) return std::nullopt;
  Report report;
  report.elapsed = elapsed;
  auto ranked = [&](const std::unordered_map<uint64_t, uint64_t>& counts, uint64_t& total) {
    std::vector<std::pair<uint64_t, uint64_t>> entries(counts.begin(), counts.end());
    for (auto& [id, count] : entries) total += count;
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (entries.size() > settings_.top) entries.resize(settings_.top);
    std::vector<NotifyRow> rows;
    for (auto& [id, count] : entries) rows.push_back({id, type_of(id), count});
    return rows;
  };
  report.notify_rows = ranked(notify_counts_, report.notify_total);
  report.paint_rows = ranked(paint_counts_, report.paint_total);
  if (settings_.callsites) {
    std::vector<CallsiteRow> rows;
    for (const auto& [key, count] : callsite_counts_) {
      std::string type = type_of(key.entity);
      if (settings_.type_filter && type.find(*settings_.type_filter) == std::string::npos) continue;
      auto same = std::find_if(rows.begin(), rows.end(), [&](const CallsiteRow& r) {
        return r.type == type && r.file == key.file && r.line == key.line;
      });
      if (same != rows.end()) {
        same->count += count;
      } else {
        rows.push_back({std::move(type), key.file, key.line, count});
      }
    }
    std::sort(rows.begin(), rows.end(), [](const CallsiteRow& a, const CallsiteRow& b) {
      if (a.count != b.count) return a.count > b.count;
      return std::tie(a.type, a.file, a.line) < std::tie(b.type, b.file, b.line);
    });
    if (rows.size() > settings_.callsite_top) rows.resize(settings_.callsite_top);
    report.callsite_rows = std::move(rows);
  }
  window_start_ = now;
  notify_counts_.clear();
  paint_counts_.clear();
  callsite_counts_.clear();
  return report;
}

std::vector<std::string> report_lines(const Report& report, int64_t timestamp_ms) {
  double millis = std::chrono::duration<double, std::milli>(report.elapsed).count();
  double seconds = std::max(millis / 1000.0, 0.001);
  std::vector<std::string> lines;
  lines.push_back(fmt::format(
      "[rr-entity] ts_ms={} window_ms={:.2f} notify_total={} notify_per_s={:.2f} paint_total={} paint_per_s={:.2f}",
      std::max<int64_t>(timestamp_ms, 0), millis, report.notify_total,
      static_cast<double>(report.notify_total) / seconds, report.paint_total,
      static_cast<double>(report.paint_total) / seconds));
  for (size_t i = 0; i < report.notify_rows.size(); ++i) {
    const auto& r = report.notify_rows[i];
    lines.push_back(fmt::format("[rr-entity] notify.rank={} entity_id={} type={} count={}", i + 1, r.entity_id, r.type,
                                r.count));
  }
  for (size_t i = 0; i < report.callsite_rows.size(); ++i) {
    const auto& r = report.callsite_rows[i];
    lines.push_back(fmt::format("[rr-entity] notify.callsite.rank={} type={} count={} file={} line={}", i + 1, r.type,
                                r.count, r.file, r.line));
  }
  for (size_t i = 0; i < report.paint_rows.size(); ++i) {
    const auto& r = report.paint_rows[i];
    lines.push_back(fmt::format("[rr-entity] paint.rank={} entity_id={} type={} count={}", i + 1, r.entity_id, r.type,
                                r.count));
  }
  return lines;
}

void print_report(const Report& report) {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  int64_t ts = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  for (const std::string& line : report_lines(report, ts)) {
    QZ_LOG_TARGET(util::log::Level::Info, "duve::perf_debug", "{}", line);
  }
}

}  // namespace duve::perf_debug
