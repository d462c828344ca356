#pragma once
// A pseudo-terminal with its child process (Linux).
//
// `Pty::open` opens the pair, starts the login shell (or a program) with the
// slave as its controlling terminal in a new session, and starts the watcher
// thread "PTY child wait", which reaps exactly this child through its pidfd
// (never any other process) and wakes the event loop through a socket. The
// master is non-blocking and close-on-exec.
//
// Dropping a `Pty` hangs up the session: SIGHUP to the child's process group,
// the master closed, and, should the child outlive a short grace period,
// SIGKILL; then the watcher is joined. Nothing outlives it.

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "qz_terminal_core/shell.h"
#include "qz_terminal_core/term/event.h"
#include "util/error.h"

namespace qz_terminal_core {

// The started child, shared with process information: signals go through the
// pidfd, so once the child has been reaped nothing can reach an unrelated
// process that reused its pid.
class ChildProcess {
 public:
  ChildProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  int pidfd() const { return pidfd_; }
  bool reaped() const { return reaped_.load(std::memory_order_acquire); }
  // Sends `sig` to the child itself; false once it has been reaped.
  bool signal(int sig) const;
  // Sends `sig` to the child's process group (its session) while the child
  // has not been reaped, so the group id cannot belong to anyone else.
  bool signal_group(int sig) const;
  // Waits for the child and records its raw wait status. Blocking.
  std::optional<int> wait();
  std::optional<int> exit_status() const;

 private:
  pid_t pid_;
  int pidfd_;
  std::atomic<bool> reaped_{false};
  mutable std::mutex mutex_;
  std::optional<int> status_;
};

struct PtyOptions {
  term::WindowSize size;
  std::optional<std::filesystem::path> working_directory;
  Shell shell;
  // Set in the child's environment after the inherited one.
  std::map<std::string, std::string> env;
  uint64_t window_id = 0;
};

// The argv the child is started with, and its program path.
struct PtyCommand {
  std::string program;
  std::vector<std::string> argv;
};

// The user, home and shell the child is started with.
struct UserInfo {
  std::string name;
  std::string home;
  std::string shell;
};

// From USER, HOME and SHELL, else the password database; the shell falls back
// to /bin/sh.
util::Result<UserInfo> lookup_user();
// The login shell runs under "-" and its own name, as login(1) would start it.
PtyCommand command_for(const Shell& shell, const UserInfo& user);

class Pty {
 public:
  static util::Result<std::unique_ptr<Pty>> open(const PtyOptions& options);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  const std::shared_ptr<ChildProcess>& child() const { return child_; }
  // Readable once the child has exited.
  int child_event_fd() const { return signal_read_; }
  // Drains the child-event socket; the raw wait status once the child exited.
  std::optional<int> next_child_event();
  void on_resize(term::WindowSize size);

 private:
  Pty() = default;

  int master_ = -1;
  int signal_read_ = -1;
  std::shared_ptr<ChildProcess> child_;
  std::thread watcher_;
};

// Sets O_NONBLOCK on a descriptor.
util::Result<void> set_nonblocking(int fd);

}  // namespace qz_terminal_core
