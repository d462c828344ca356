#include "qz_terminal_core/pty_info.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <fmt/format.h>

#include "util/fs.h"
#include "util/utf8.h"

namespace qz_terminal_core {

namespace {
constexpr auto kCacheLifetime = std::chrono::milliseconds(100);
}

PtyForegroundPid::~PtyForegroundPid() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<pid_t> PtyForegroundPid::current_pid() const {
  if (fd_ < 0) return std::nullopt;
  // Once the session leader is gone the terminal has no foreground group of
  // ours; a number read now could name someone else's group.
  if (child_ && child_->reaped()) return std::nullopt;
  pid_t group = ::tcgetpgrp(fd_);
  if (group <= 0) return std::nullopt;
  return group;
}

std::optional<pid_t> PtyForegroundPid::fallback_pid() const {
  if (!child_ || child_->pid() == 0) return std::nullopt;
  return child_->pid();
}

std::string PtyForegroundPid::describe() const {
  return fmt::format("PtyForegroundPid {{ fd: {}, fallback_pid: {} }}", fd_, child_ ? child_->pid() : 0);
}

std::optional<std::string> process_name(pid_t pid) {
  auto text = util::fs::read_to_string(fmt::format("/proc/{}/comm", pid));
  if (!text || !util::utf8::is_valid(*text)) return std::nullopt;
  std::string_view trimmed = util::utf8::trim_whitespace(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::filesystem::path> process_cwd(pid_t pid) {
  std::error_code ec;
  auto path = std::filesystem::read_symlink(fmt::format("/proc/{}/cwd", pid), ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

ProcessSnapshot PtyProcessInfo::snapshot() const {
  auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    if (cache_ && (cache_->at > now || now - cache_->at < kCacheLifetime)) return cache_->snapshot;
  }
  ProcessSnapshot fresh;
  fresh.pid = pid_getter_->pid();
  if (fresh.pid) {
    fresh.cwd = process_cwd(*fresh.pid);
    fresh.name = process_name(*fresh.pid);
  }
  std::lock_guard lock(mutex_);
  cache_ = Cached{now, fresh};
  return fresh;
}

bool PtyProcessInfo::kill_foreground() const {
  auto* pty_pid = dynamic_cast<const PtyForegroundPid*>(pid_getter_.get());
  if (pty_pid == nullptr) return false;
  const auto& child = pty_pid->child();
  auto group = pty_pid->current_pid();
  if (group) {
    if (child && *group == child->pid()) {
      // The shell's own group: signalled through the guard that keeps a
      // reaped child's group id from being reused under us.
      if (child->signal_group(SIGKILL)) return true;
    } else if (::kill(-*group, SIGKILL) == 0) {
      return true;
    }
  }
  if (child && !child->reaped()) {
    child->signal(SIGKILL);
    return true;
  }
  return group.has_value();
}

}  // namespace qz_terminal_core
