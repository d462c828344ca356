#include "qz_terminal_core/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/env.h"
#include "util/log.h"
#include "util/process.h"
#include "util/utf8.h"

extern char** environ;

namespace qz_terminal_core {

namespace {

constexpr idtype_t kPidfdIdType = static_cast<idtype_t>(3);  // P_PIDFD
// How long a hung-up session may take to end before it is killed.
constexpr auto kHangupGrace = std::chrono::milliseconds(1000);

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string valid_or_empty(const char* text) {
  if (text == nullptr || !util::utf8::is_valid(text)) return {};
  return text;
}

// The raw wait status (as waitpid reports it) of a reaped child.
int raw_status(const siginfo_t& info) {
  switch (info.si_code) {
    case CLD_EXITED:
      return (info.si_status & 0xFF) << 8;
    case CLD_KILLED:
      return info.si_status & 0x7F;
    case CLD_DUMPED:
      return (info.si_status & 0x7F) | 0x80;
    default:
      return 0;
  }
}

winsize to_winsize(term::WindowSize size) {
  winsize ws{};
  ws.ws_row = size.lines;
  ws.ws_col = size.columns;
  ws.ws_xpixel = size.pixel_width();
  ws.ws_ypixel = size.pixel_height();
  return ws;
}

std::vector<std::string> child_environment(const PtyOptions& options, const UserInfo& user) {
  std::map<std::string, std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    env[std::string(entry.substr(0, eq))] = std::string(entry.substr(eq + 1));
  }
  env["QZ_WINDOW_ID"] = std::to_string(options.window_id);
  env["WINDOWID"] = std::to_string(options.window_id);
  env["USER"] = user.name;
  env["HOME"] = user.home;
  for (const auto& [key, value] : options.env) env[key] = value;
  env.erase("XDG_ACTIVATION_TOKEN");
  env.erase("DESKTOP_STARTUP_ID");
  std::vector<std::string> out;
  out.reserve(env.size());
  for (const auto& [key, value] : env) out.push_back(key + "=" + value);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- child

ChildProcess::~ChildProcess() {
  if (pidfd_ >= 0) ::close(pidfd_);
}

bool ChildProcess::signal(int sig) const {
  if (reaped()) return false;
  return ::syscall(SYS_pidfd_send_signal, pidfd_, sig, nullptr, 0) == 0;
}

bool ChildProcess::signal_group(int sig) const {
  // While the child is not reaped its pid (and so its group id, as session
  // leader) cannot be handed to another process.
  std::lock_guard lock(mutex_);
  if (reaped()) return false;
  return ::kill(-pid_, sig) == 0;
}

std::optional<int> ChildProcess::wait() {
  auto wait_once = [&](int options, siginfo_t& info) {
    int rc;
    do {
      rc = ::waitid(kPidfdIdType, static_cast<id_t>(pidfd_), &info, options);
    } while (rc != 0 && errno == EINTR);
    return rc;
  };
  // Wait without reaping first, then reap under the lock that group signals
  // take, so no group signal can land after the pid was freed.
  siginfo_t info{};
  wait_once(WEXITED | WNOWAIT, info);
  std::lock_guard lock(mutex_);
  if (reaped()) return status_;
  if (wait_once(WEXITED, info) == 0) status_ = raw_status(info);
  reaped_.store(true, std::memory_order_release);
  return status_;
}

std::optional<int> ChildProcess::exit_status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

// ---------------------------------------------------------------- setup

util::Result<void> set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    return util::fail(util::Error::from_errno("fcntl O_NONBLOCK", errno));
  }
  return {};
}

util::Result<UserInfo> lookup_user() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(4096);
  int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
  std::optional<util::Error> lookup_error;
  if (rc != 0) lookup_error = util::Error("getpwuid_r failed");
  if (rc == 0 && found == nullptr) lookup_error = util::Error("pw not found");
  auto pick = [&](const char* var, const char* from_db) -> util::Result<std::string> {
    if (auto value = util::env::get(var)) return std::string(*value);
    if (lookup_error) return util::fail(*lookup_error);
    return valid_or_empty(from_db);
  };
  UserInfo user;
  user.name = QZ_TRY(pick("USER", found ? found->pw_name : nullptr));
  user.home = QZ_TRY(pick("HOME", found ? found->pw_dir : nullptr));
  if (auto shell = util::env::non_empty("SHELL")) {
    user.shell = std::string(*shell);
  } else if (found != nullptr && found->pw_shell != nullptr && *found->pw_shell != '\0') {
    user.shell = valid_or_empty(found->pw_shell);
  }
  if (user.shell.empty()) user.shell = "/bin/sh";
  return user;
}

PtyCommand command_for(const Shell& shell, const UserInfo& user) {
  if (shell.kind == Shell::Kind::System) {
    std::string_view path = user.shell;
    size_t slash = path.rfind('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    return {user.shell, {"-" + name}};
  }
  PtyCommand command{shell.program, {shell.program}};
  if (shell.kind == Shell::Kind::WithArguments) {
    command.argv.insert(command.argv.end(), shell.args.begin(), shell.args.end());
  }
  return command;
}

util::Result<std::unique_ptr<Pty>> Pty::open(const PtyOptions& options) {
  std::unique_ptr<Pty> pty(new Pty());
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return util::fail(util::Error::from_errno("posix_openpt", errno));
  pty->master_ = master;
  if (::grantpt(master) != 0) return util::fail(util::Error::from_errno("grantpt", errno));
  if (::unlockpt(master) != 0) return util::fail(util::Error::from_errno("unlockpt", errno));
  char name[128];
  if (::ptsname_r(master, name, sizeof(name)) != 0) return util::fail(util::Error::from_errno("ptsname_r", errno));
  winsize ws = to_winsize(options.size);
  if (::ioctl(master, TIOCSWINSZ, &ws) != 0) return util::fail(util::Error::from_errno("ioctl TIOCSWINSZ", errno));
  // Held open until the child has its own descriptor, so the pair is not
  // hung up in between.
  int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return util::fail(util::Error::from_errno("open pty slave", errno));

  auto user = lookup_user();
  if (!user) {
    ::close(slave);
    return util::fail(std::move(user).error());
  }
  PtyCommand command = command_for(options.shell, *user);
  std::vector<std::string> env = child_environment(options, *user);

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
    ::close(slave);
    return util::fail(util::Error::from_errno("socketpair", errno));
  }
  pty->signal_read_ = pair[0];
  int signal_write = pair[1];

  // The child: a new session, then opening the slave by name makes it the
  // session's controlling terminal; an empty signal mask and default
  // dispositions (a blocked SIGWINCH would hide every resize).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, name, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
  if (options.working_directory) posix_spawn_file_actions_addchdir_np(&actions, options.working_directory->c_str());
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  for (auto& a : command.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // A bare program name is looked up in the child's PATH.
  std::string program = command.program;
  if (program.find('/') == std::string::npos) {
    std::string path_var = options.env.contains("PATH") ? options.env.at("PATH") : std::string(util::env::get("PATH").value_or(""));
    if (auto found = util::process::find_program(program, path_var)) program = found->string();
  }
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(slave);
  if (rc != 0) {
    ::close(signal_write);
    return util::fail(util::Error::from_errno(fmt::format("Failed to spawn command '{}'", command.program), rc));
  }
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    int err = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(signal_write);
    return util::fail(util::Error::from_errno("pidfd_open", err));
  }
  pty->child_ = std::make_shared<ChildProcess>(pid, pidfd);

  if (auto nb = set_nonblocking(master); !nb) {
    pty->child_->signal(SIGKILL);
    pty->child_->wait();
    ::close(signal_write);
    return util::fail(std::move(nb).error());
  }

  std::shared_ptr<ChildProcess> child = pty->child_;
  try {
    pty->watcher_ = std::thread([child, signal_write] {
      pthread_setname_np(pthread_self(), "PTY child wait");
      child->wait();
      char byte = 1;
      [[maybe_unused]] ssize_t n = ::write(signal_write, &byte, 1);
      ::close(signal_write);
    });
  } catch (const std::system_error& e) {
    child->signal(SIGKILL);
    child->wait();
    ::close(signal_write);
    return util::fail("failed to start the child watcher: {}", e.what());
  }
  return pty;
}

std::optional<int> Pty::next_child_event() {
  char buffer[64];
  while (true) {
    ssize_t n = ::read(signal_read_, buffer, sizeof(buffer));
    if (n > 0) continue;
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      QZ_ERROR("Error reading from PTY child event pipe: {}", std::strerror(errno));
    }
    break;
  }
  if (!child_->reaped()) return std::nullopt;
  return child_->exit_status();
}

void Pty::on_resize(term::WindowSize size) {
  winsize ws = to_winsize(size);
  if (::ioctl(master_, TIOCSWINSZ, &ws) != 0) QZ_ERROR("ioctl TIOCSWINSZ failed: {}", std::strerror(errno));
}

Pty::~Pty() {
  if (child_) {
    child_->signal_group(SIGHUP);
    child_->signal(SIGHUP);
  }
  close_fd(master_);
  if (child_ && !child_->reaped()) {
    pollfd p{child_->pidfd(), POLLIN, 0};
    auto grace = static_cast<int>(kHangupGrace.count());
    int rc;
    do {
      rc = ::poll(&p, 1, grace);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) {
      QZ_WARN("child {} ignored the hang-up; killing it", child_->pid());
      child_->signal_group(SIGKILL);
      child_->signal(SIGKILL);
    }
  }
  if (watcher_.joinable()) watcher_.join();
  close_fd(signal_read_);
}

}  // namespace qz_terminal_core
