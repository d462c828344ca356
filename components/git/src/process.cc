#include "git/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "util/utf8.h"

namespace qz_git {
namespace {

using Clock = std::chrono::steady_clock;

// After the child was killed on time-out, what is still in the pipes is read
// for at most this long (a descendant that left the group may hold them open).
constexpr auto kDrainAfterKill = std::chrono::milliseconds(200);

std::string askpass_program() { return ::access("/usr/bin/false", F_OK) == 0 ? "/usr/bin/false" : "/bin/false"; }

// Reads what is available without blocking; closes the descriptor at EOF.
util::Result<void> drain(int& fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) {
      ::close(fd);
      fd = -1;
      return {};
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return {};
    return util::fail(util::Error::from_errno("read", errno));
  }
}

int poll_ms(Clock::time_point until) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

}  // namespace

std::string batch_mode_ssh_command(std::optional<std::string_view> user_value) {
  std::string base = "ssh";
  if (user_value && util::utf8::is_valid(*user_value) && !util::utf8::trim_whitespace(*user_value).empty()) {
    base = std::string(*user_value);
  }
  std::string normalised;
  for (std::string_view rest = base; !rest.empty();) {
    auto d = util::utf8::decode(rest);
    if (!util::utf8::is_whitespace(d.scalar)) {
      for (char c : rest.substr(0, d.length)) normalised.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    }
    rest.remove_prefix(d.length);
  }
  if (normalised.find("-obatchmode=yes") != std::string::npos) return base;
  return base + " -oBatchMode=yes";
}

std::string decode_lossy(std::string_view bytes) { return util::utf8::to_valid(bytes); }

std::string decode_trimmed(std::string_view bytes) {
  std::string text = util::utf8::to_valid(bytes);
  return std::string(util::utf8::trim_whitespace(text));
}

util::process::Command& configure_noninteractive_command(util::process::Command& command) {
  const char* user_ssh = std::getenv("GIT_SSH_COMMAND");
  std::string askpass = askpass_program();
  command.set_env("GIT_TERMINAL_PROMPT", "0")
      .set_env("GH_PROMPT_DISABLED", "1")
      .set_env("GCM_INTERACTIVE", "never")
      .set_env("GCM_MODAL_PROMPT", "0")
      .set_env("GIT_ASKPASS", askpass)
      .set_env("SSH_ASKPASS", askpass)
      .set_env("GIT_SSH_COMMAND",
               batch_mode_ssh_command(user_ssh ? std::optional<std::string_view>(user_ssh) : std::nullopt));
  command.stdin_mode = util::process::Stdio::Null;
  return command;
}

util::Result<CommandOutput> run_command_with_timeout(util::process::Command command,
                                                     std::chrono::duration<double> timeout, std::string_view label) {
  command.stdout_mode = util::process::Stdio::Pipe;
  command.stderr_mode = util::process::Stdio::Pipe;
  auto started = util::process::spawn(command);
  if (!started) return util::fail(std::move(started.error().error).context(fmt::format("failed to start {}", label)));
  util::process::Child child = std::move(*started);

  int out = child.take_stdout();
  int err = child.take_stderr();
  if (out < 0) return util::fail("failed to capture stdout for {}", label);
  if (err < 0) {
    ::close(out);
    return util::fail("failed to capture stderr for {}", label);
  }
  for (int fd : {out, err}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
  CommandOutput output;
  std::optional<util::Error> read_error;
  const char* read_error_stream = "";
  bool exited = false;
  bool timed_out = false;

  auto read_ready = [&](pollfd* fds, int n) {
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0 || fds[i].fd == child.exit_fd()) continue;
      bool is_out = fds[i].fd == out;
      auto r = is_out ? drain(out, output.stdout_text) : drain(err, output.stderr_text);
      if (!r && !read_error) {
        read_error = r.error();
        read_error_stream = is_out ? "stdout" : "stderr";
        // Stop reading a broken pipe; the child is still waited for.
        int& fd = is_out ? out : err;
        ::close(fd);
        fd = -1;
      }
    }
  };

  // Until the child exits or the deadline passes, read both pipes as data
  // arrives so a chatty child never blocks on a full pipe.
  while (!exited && !timed_out) {
    pollfd fds[3];
    int n = 0;
    if (out >= 0) fds[n++] = {out, POLLIN, 0};
    if (err >= 0) fds[n++] = {err, POLLIN, 0};
    fds[n++] = {child.exit_fd(), POLLIN, 0};
    int rc = ::poll(fds, n, poll_ms(deadline));
    if (rc < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      return util::fail(util::Error::from_errno("poll", e).context(fmt::format("failed while waiting for {}", label)));
    }
    read_ready(fds, n);
    if (fds[n - 1].revents != 0) {
      exited = true;
    } else if (rc == 0 && Clock::now() >= deadline) {
      timed_out = true;
    }
  }

  // The group goes in either case: whatever the child left running must not
  // keep our pipes open. The zombie still holds the group id here.
  child.kill_group(SIGKILL);
  auto status = child.wait();
  if (!status) {
    const char* what = timed_out ? "failed to reap timed-out {}" : "failed while waiting for {}";
    return util::fail(std::move(status.error().error).context(fmt::format(fmt::runtime(what), label)));
  }
  output.status = **status;

  const auto drain_until = timed_out ? std::min(deadline + kDrainAfterKill, Clock::now() + kDrainAfterKill) : deadline;
  while ((out >= 0 || err >= 0) && Clock::now() < drain_until) {
    pollfd fds[2];
    int n = 0;
    if (out >= 0) fds[n++] = {out, POLLIN, 0};
    if (err >= 0) fds[n++] = {err, POLLIN, 0};
    int rc = ::poll(fds, n, poll_ms(drain_until));
    if (rc < 0 && errno != EINTR) break;
    read_ready(fds, n);
  }
  if (out >= 0) ::close(out);
  if (err >= 0) ::close(err);

  if (read_error) {
    return util::fail(std::move(*read_error).context(fmt::format("failed to read {} from {}", read_error_stream, label)));
  }
  if (timed_out) {
    std::string text = decode_trimmed(output.stderr_text);
    double seconds = timeout.count();
    if (text.empty()) return util::fail("{} timed out after {:.1f}s", label, seconds);
    return util::fail("{} timed out after {:.1f}s: {}", label, seconds, text);
  }
  return output;
}

util::Result<CommandOutput> run_noninteractive_command_with_timeout(std::string program,
                                                                    std::vector<std::string> args,
                                                                    const std::filesystem::path& cwd,
                                                                    uint64_t timeout_seconds, std::string_view label) {
  util::process::Command command(std::move(program));
  configure_noninteractive_command(command);
  for (auto& a : args) command.arg(std::move(a));
  command.current_dir(cwd);
  return run_command_with_timeout(std::move(command), std::chrono::duration<double>(double(timeout_seconds)), label);
}

}  // namespace qz_git
