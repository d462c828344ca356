#pragma once
// The logging facade.
//
// One process-wide `QzLogger` takes records from any thread and writes each
// as one line:
//
//   2026-12-17T10:04:05+01:00 INFO  [git::worktree] created worktree at /x
//
// Lines go to standard output until a sink is installed (the application's
// log file with rotation). Use the macros; they skip the formatting when the
// level is filtered out and derive the target from the source file:
// components/<name>/src/<dirs>/<file>.cc logs as "<name>::<dirs>::<file>"
// (just "<dirs>::<file>" when the module path already starts with <name>).
//
//   QZ_INFO("created worktree at {}", path.string());
//   QZ_LOG_TARGET(util::log::Level::Warn, "agent", "dropped event {}", id);

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace util::log {

// Ordered from most to least severe; a record passes when its level is at
// most the maximum level.
enum class Level : uint8_t { Error = 1, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);
// Parses "error", "warn", "info", "debug" or "trace" (any case).
std::optional<Level> parse_level(std::string_view text);

struct Record {
  Level level = Level::Info;
  std::string_view target;
  std::optional<std::string_view> module_path;
  std::string_view file;
  uint32_t line = 0;
  std::string_view message;
};

// Where the formatted lines go once the application installs its log file.
// Called under the logger's lock, one complete line (with its '\n') at a time.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void write_line(std::string_view line) = 0;
};

class QzLogger {
 public:
  static QzLogger& instance();

  void log(const Record& record);
  // The next lines go to `sink`; nullptr returns to standard output.
  void set_sink(std::unique_ptr<LineSink> sink);

  Level max_level() const { return max_level_.load(std::memory_order_relaxed); }
  void set_max_level(Level level) { max_level_.store(level, std::memory_order_relaxed); }
  bool enabled(Level level) const { return level <= max_level(); }

 private:
  QzLogger() = default;
  std::atomic<Level> max_level_{Level::Info};
};

// The one-line form of a record at the given local time (seconds since the
// epoch), without the trailing newline.
std::string format_line(const Record& record, int64_t unix_seconds);

// Target and module path as derived from a source path (see above); both are
// empty when the path does not lie under a components/ folder.
struct SourceTarget {
  std::string target;
  std::optional<std::string> module_path;
};
SourceTarget target_for_file(std::string_view file);

// One per log macro call site, computed once.
struct CallSite {
  CallSite(const char* file, uint32_t line) : file(file), line(line), source(target_for_file(file)) {}
  const char* file;
  uint32_t line;
  SourceTarget source;
};

inline bool enabled(Level level) { return QzLogger::instance().enabled(level); }

void write(Level level, const CallSite& site, std::string_view message);
void write(Level level, std::string_view target, const CallSite& site, std::string_view message);

}  // namespace util::log

#define QZ_LOG(level, ...)                                                                   \
  do {                                                                                       \
    if (::util::log::enabled(level)) {                                                       \
      static const ::util::log::CallSite qz_log_site_(__FILE__, __LINE__);                    \
      ::util::log::write(level, qz_log_site_, ::fmt::format(__VA_ARGS__));                   \
    }                                                                                        \
  } while (0)

#define QZ_LOG_TARGET(level, target, ...)                                                    \
  do {                                                                                       \
    if (::util::log::enabled(level)) {                                                       \
      static const ::util::log::CallSite qz_log_site_(__FILE__, __LINE__);                    \
      ::util::log::write(level, target, qz_log_site_, ::fmt::format(__VA_ARGS__));           \
    }                                                                                        \
  } while (0)

#define QZ_ERROR(...) QZ_LOG(::util::log::Level::Error, __VA_ARGS__)
#define QZ_WARN(...) QZ_LOG(::util::log::Level::Warn, __VA_ARGS__)
#define QZ_INFO(...) QZ_LOG(::util::log::Level::Info, __VA_ARGS__)
#define QZ_DEBUG(...) QZ_LOG(::util::log::Level::Debug, __VA_ARGS__)
#define QZ_TRACE(...) QZ_LOG(::util::log::Level::Trace, __VA_ARGS__)
