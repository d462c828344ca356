#include "util/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <utility>

namespace util::log {
namespace {

constexpr std::string_view kComponentsFolder = "components/";

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}

std::unique_ptr<LineSink>& current_sink() {
  static std::unique_ptr<LineSink> sink;
  return sink;
}

// "a/b" starts with "a" as a whole path component; "github" does not start
// with "git".
bool starts_with_component(std::string_view path, std::string_view component) {
  if (!path.starts_with(component)) return false;
  return path.size() == component.size() || path.substr(component.size()).starts_with("::");
}

std::string strip_extension(std::string_view module) {
  auto slash = module.rfind('/');
  auto dot = module.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) || dot == 0) {
    return std::string(module);
  }
  std::string_view ext = module.substr(dot);
  while (module.size() > ext.size() && module.ends_with(ext)) module.remove_suffix(ext.size());
  return std::string(module);
}

std::string replace_slashes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '/') {
      out += "::";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "INFO";
}

std::optional<Level> parse_level(std::string_view text) {
  static constexpr std::pair<std::string_view, Level> kNames[] = {
      {"error", Level::Error}, {"warn", Level::Warn},   {"info", Level::Info},
      {"debug", Level::Debug}, {"trace", Level::Trace},
  };
  for (auto [name, level] : kNames) {
    if (text.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < text.size() && same; ++i) same = (text[i] | 0x20) == name[i];
    if (same) return level;
  }
  return std::nullopt;
}

QzLogger& QzLogger::instance() {
  static QzLogger logger;
  return logger;
}

std::string format_line(const Record& record, int64_t unix_seconds) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  long offset = tm.tm_gmtoff;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{:02}:{:02} {:<5} [{}] {}", tm.tm_year + 1900,
                     tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, offset / 3600,
                     (offset % 3600) / 60, level_name(record.level), record.target, record.message);
}

void QzLogger::log(const Record& record) {
  if (!enabled(record.level)) return;
  std::string line = format_line(record, std::time(nullptr));
  line += '\n';
  std::lock_guard lock(sink_mutex());
  if (auto& sink = current_sink()) {
    sink->write_line(line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
}

void QzLogger::set_sink(std::unique_ptr<LineSink> sink) {
  std::unique_ptr<LineSink> old;
  {
    std::lock_guard lock(sink_mutex());
    old = std::exchange(current_sink(), std::move(sink));
  }
}

SourceTarget target_for_file(std::string_view file) {
  auto at = file.find(kComponentsFolder);
  if (at == std::string_view::npos) return {};
  std::string_view rest = file.substr(at + kComponentsFolder.size());
  SourceTarget out;
  out.module_path = std::string(file.substr(at));
  auto src = rest.find("/src/");
  if (src == std::string_view::npos) return out;
  std::string_view component = rest.substr(0, src);
  std::string module = replace_slashes(strip_extension(rest.substr(src + 5)));
  out.target = starts_with_component(module, component) ? module : fmt::format("{}::{}", component, module);
  return out;
}

void write(Level level, const CallSite& site, std::string_view message) {
  write(level, site.source.target, site, message);
}

void write(Level level, std::string_view target, const CallSite& site, std::string_view message) {
  Record record;
  record.level = level;
  record.target = target;
  if (site.source.module_path) record.module_path = *site.source.module_path;
  record.file = site.file;
  record.line = site.line;
  record.message = message;
  QzLogger::instance().log(record);
}

}  // namespace util::log
