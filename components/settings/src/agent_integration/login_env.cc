// Capturing the user's login-shell environment: the shell prints `env -0`
// between two markers, and reading stops at the end marker, so a background
// process that inherited the pipe cannot stall the capture.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "settings/entry_parsers.h"
#include "settings/shell_hooks.h"
#include "util/process.h"
#include "util/utf8.h"

namespace qz_settings::shell_hooks {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kStartMarker{"\0SHELL_ENV_START\0", 17};
constexpr std::string_view kEndMarker{"\0SHELL_ENV_SENTINEL\0", 20};
constexpr std::string_view kCommand =
    "printf '\\0SHELL_ENV_START\\0'; env -0; printf '\\0SHELL_ENV_SENTINEL\\0'";

std::string limit_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return fmt::format("{}s", limit.count() / 1000);
  return fmt::format("{}ms", limit.count());
}

int ms_until(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Reads what is there; true once the end marker is in or the pipe is closed.
bool read_some(int fd, std::string& buffer) {
  char chunk[8192];
  ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n < 0) return errno != EINTR && errno != EAGAIN;
  if (n == 0) return true;
  size_t from = buffer.size() > kEndMarker.size() - 1 ? buffer.size() - (kEndMarker.size() - 1) : 0;
  buffer.append(chunk, static_cast<size_t>(n));
  return buffer.find(kEndMarker, from) != std::string::npos;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> capture_login_shell_environment() {
  return capture_login_shell_environment_with(user_login_shell(), {});
}

std::vector<std::pair<std::string, std::string>> capture_login_shell_environment_with(std::string_view shell,
                                                                                     LoginCaptureLimits limits) {
  util::process::Command command(std::string(shell), {"-li", "-c", std::string(kCommand)});
  command.stdin_mode = util::process::Stdio::Null;
  command.stdout_mode = util::process::Stdio::Pipe;
  command.stderr_mode = util::process::Stdio::Null;
  auto started = util::process::spawn(command);
  if (!started) {
    fmt::print(stderr, "[app] Failed to spawn login shell for env capture: {}\n", started.error());
    return {};
  }
  util::process::Child child = std::move(*started);
  int out = child.take_stdout();
  if (out < 0) {
    child.kill_group(SIGKILL);
    (void)child.wait();
    fmt::print(stderr, "[app] Shell env capture: stdout pipe unexpectedly missing\n");
    return {};
  }

  std::string buffer;
  bool reading = true;
  bool exited = false;
  Clock::time_point shell_deadline = Clock::now() + limits.shell;
  while (!exited) {
    pollfd fds[2];
    int n = 0;
    if (reading) fds[n++] = {out, POLLIN, 0};
    fds[n++] = {child.exit_fd(), POLLIN, 0};
    int rc = ::poll(fds, n, std::min(ms_until(shell_deadline), 50));
    if (rc < 0 && errno != EINTR) {
      int err = errno;
      child.kill_group(SIGKILL);
      (void)child.wait();
      ::close(out);
      fmt::print(stderr, "[app] Failed to wait on login shell: {}\n", std::strerror(err));
      return {};
    }
    if (reading && rc > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) reading = !read_some(out, buffer);
    auto status = child.wait(std::chrono::milliseconds(0));
    if (!status) {
      child.kill_group(SIGKILL);
      (void)child.wait();
      ::close(out);
      fmt::print(stderr, "[app] Failed to wait on login shell: {}\n", status.error());
      return {};
    }
    exited = status->has_value();
    if (!exited && Clock::now() >= shell_deadline) {
      child.kill_group(SIGKILL);
      (void)child.wait();
      ::close(out);
      fmt::print(stderr, "[app] Shell env capture timed out after {}\n", limit_text(limits.shell));
      return {};
    }
  }

  Clock::time_point drain_deadline = Clock::now() + limits.drain;
  while (reading) {
    pollfd fd{out, POLLIN, 0};
    int left = ms_until(drain_deadline);
    int rc = ::poll(&fd, 1, left);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) {
      fmt::print(stderr, "[app] Shell env stdout drain timed out (background process may hold pipe)\n");
      buffer.clear();
      break;
    }
    reading = !read_some(out, buffer);
  }
  ::close(out);

  std::string text = util::utf8::to_valid(buffer);
  size_t start = text.find(kStartMarker);
  size_t end = start == std::string::npos ? std::string::npos : text.find(kEndMarker, start + kStartMarker.size());
  if (end == std::string::npos) {
    fmt::print(stderr,
               "[app] Failed to validate login shell environment output: start/end markers missing or malformed\n");
    return {};
  }
  std::string_view between = std::string_view(text).substr(start + kStartMarker.size(), end - start - kStartMarker.size());
  return LoginEnvironmentEntries(between).collect();
}

}  // namespace qz_settings::shell_hooks
