// `run`: one child to completion, its pipes drained together with poll so a
// child that fills one pipe while we wait on the other cannot deadlock.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "util/process.h"

namespace util::process {
namespace {

using Clock = std::chrono::steady_clock;

void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Milliseconds left until the deadline (at least 0), or -1 for none.
int remaining_ms(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Reads what is available; closes the descriptor at end of file.
std::expected<void, ProcessError> drain(int& fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) {
      close_fd(fd);
      return {};
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return {};
    return std::unexpected(ProcessError(ProcessErrorKind::Io, Error::from_errno("read from child", errno)));
  }
}

}  // namespace

std::expected<Output, ProcessError> run(const Command& command, RunOptions options) {
  ignore_sigpipe_once();
  Command piped = command;
  piped.stdin_mode = options.stdin_data ? Stdio::Pipe : Stdio::Null;
  piped.stdout_mode = Stdio::Pipe;
  piped.stderr_mode = Stdio::Pipe;
  auto started = spawn(piped);
  if (!started) return std::unexpected(std::move(started.error()));
  Child child = std::move(*started);

  int in = child.take_stdin(), out = child.take_stdout(), err = child.take_stderr();
  for (int fd : {in, out, err}) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  std::optional<Clock::time_point> deadline;
  if (options.timeout) deadline = Clock::now() + *options.timeout;

  Output output;
  std::string_view to_write = options.stdin_data ? std::string_view(*options.stdin_data) : std::string_view();
  if (in >= 0 && to_write.empty()) close_fd(in);
  bool timed_out = false;
  std::optional<ProcessError> failure;

  // A child that ends while something it started still holds its output
  // (a daemon, a background job) is done: what it wrote is in the pipes
  // already, and waiting for end of file would wait for the other program.
  bool exited = false;
  while ((out >= 0 || err >= 0 || in >= 0) && !failure && !exited) {
    pollfd fds[4];
    int n = 0;
    if (out >= 0) fds[n++] = {out, POLLIN, 0};
    if (err >= 0) fds[n++] = {err, POLLIN, 0};
    if (in >= 0) fds[n++] = {in, POLLOUT, 0};
    if (child.exit_fd() >= 0) fds[n++] = {child.exit_fd(), POLLIN, 0};
    int rc = ::poll(fds, n, remaining_ms(deadline));
    if (rc < 0) {
      if (errno == EINTR) continue;
      failure = ProcessError(ProcessErrorKind::Io, Error::from_errno("poll", errno));
      break;
    }
    if (rc == 0) {
      timed_out = true;
      break;
    }
    for (int i = 0; i < n && !failure; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == out) {
        if (auto r = drain(out, output.stdout_text); !r) failure = r.error();
      } else if (fds[i].fd == err) {
        if (auto r = drain(err, output.stderr_text); !r) failure = r.error();
      } else if (fds[i].fd == in) {
        ssize_t w = ::write(in, to_write.data(), to_write.size());
        if (w > 0) to_write.remove_prefix(static_cast<size_t>(w));
        // A child that stops reading just does not get the rest.
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || to_write.empty()) close_fd(in);
      } else if (fds[i].fd == child.exit_fd()) {
        exited = true;
      }
    }
  }
  if (exited && !failure) {
    if (out >= 0) {
      if (auto r = drain(out, output.stdout_text); !r) failure = r.error();
    }
    if (err >= 0 && !failure) {
      if (auto r = drain(err, output.stderr_text); !r) failure = r.error();
    }
  }
  close_fd(in);
  close_fd(out);
  close_fd(err);

  if (!timed_out && !failure) {
    auto status = child.wait(deadline ? std::optional(std::chrono::milliseconds(remaining_ms(deadline))) : std::nullopt);
    if (!status) return std::unexpected(std::move(status.error()));
    if (*status) {
      output.status = **status;
      return output;
    }
    timed_out = true;
  }
  child.kill_group(SIGKILL);
  (void)child.wait();
  if (failure) return std::unexpected(std::move(*failure));
  return std::unexpected(ProcessError(ProcessErrorKind::TimedOut,
                                      fmt::format("{} timed out after {} ms", command.program, options.timeout->count())));
}

}  // namespace util::process
