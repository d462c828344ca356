#pragma once
// What runs in the foreground of a terminal: its process group, name and
// working directory (from /proc), with a 100 ms cache, and killing it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "qz_terminal_core/pty.h"

namespace qz_terminal_core {

class ProcessIdGetter {
 public:
  virtual ~ProcessIdGetter() = default;
  // The terminal's foreground process group, when known.
  virtual std::optional<pid_t> current_pid() const = 0;
  // The process started for the terminal.
  virtual std::optional<pid_t> fallback_pid() const = 0;
  std::optional<pid_t> pid() const {
    if (auto p = current_pid()) return p;
    return fallback_pid();
  }
  virtual std::string describe() const = 0;
};

// Reads the foreground group from a duplicate of the master (-1 when the
// duplicate could not be made); the fallback is the started child.
class PtyForegroundPid final : public ProcessIdGetter {
 public:
  PtyForegroundPid(int fd, std::shared_ptr<ChildProcess> child) : fd_(fd), child_(std::move(child)) {}
  ~PtyForegroundPid() override;
  PtyForegroundPid(const PtyForegroundPid&) = delete;
  PtyForegroundPid& operator=(const PtyForegroundPid&) = delete;

  std::optional<pid_t> current_pid() const override;
  std::optional<pid_t> fallback_pid() const override;
  std::string describe() const override;
  const std::shared_ptr<ChildProcess>& child() const { return child_; }

 private:
  int fd_;
  std::shared_ptr<ChildProcess> child_;
};

// Display-only terminals have no process.
class NullPidGetter final : public ProcessIdGetter {
 public:
  std::optional<pid_t> current_pid() const override { return std::nullopt; }
  std::optional<pid_t> fallback_pid() const override { return std::nullopt; }
  std::string describe() const override { return "NullPidGetter"; }
};

struct ProcessSnapshot {
  std::optional<std::string> name;
  std::optional<std::filesystem::path> cwd;
  std::optional<pid_t> pid;
};

class PtyProcessInfo {
 public:
  explicit PtyProcessInfo(std::shared_ptr<ProcessIdGetter> getter) : pid_getter_(std::move(getter)) {}

  // Served from the cache while it is younger than 100 ms.
  ProcessSnapshot snapshot() const;
  const ProcessIdGetter& pid_getter() const { return *pid_getter_; }
  // SIGKILL to the foreground group, else to the started child. Returns false
  // when there was nothing to signal (the caller may send EOF instead).
  bool kill_foreground() const;

 private:
  struct Cached {
    std::chrono::steady_clock::time_point at;
    ProcessSnapshot snapshot;
  };
  std::shared_ptr<ProcessIdGetter> pid_getter_;
  mutable std::mutex mutex_;
  mutable std::optional<Cached> cache_;
};

// Name (from /proc/<pid>/comm, trimmed) and working directory of a process.
std::optional<std::string> process_name(pid_t pid);
std::optional<std::filesystem::path> process_cwd(pid_t pid);

}  // namespace qz_terminal_core
