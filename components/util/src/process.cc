#include "util/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace util::process {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

ProcessError os_error(ProcessErrorKind kind, std::string_view what, int err) {
  return ProcessError(kind, Error::from_errno(what, err));
}

bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

std::expected<std::vector<std::string>, ProcessError> build_env(const Command& command) {
  std::vector<std::string> entries;
  if (!command.clear_env) {
    for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
  }
  for (const auto& [key, value] : command.env) {
    if (key.empty() || key.find('=') != std::string::npos || has_nul(key) || (value && has_nul(*value))) {
      return std::unexpected(ProcessError(ProcessErrorKind::InvalidArgument,
                                          fmt::format("invalid environment variable \"{}\"", key)));
    }
    std::string prefix = key + "=";
    std::erase_if(entries, [&](const std::string& e) { return e.starts_with(prefix); });
    if (value) entries.push_back(prefix + *value);
  }
  return entries;
}

std::string_view env_value(const std::vector<std::string>& entries, std::string_view key) {
  for (const auto& e : entries) {
    if (e.size() > key.size() && e.starts_with(key) && e[key.size()] == '=') {
      return std::string_view(e).substr(key.size() + 1);
    }
  }
  return {};
}

bool is_executable_file(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

ExitStatus decode_status(int raw) {
  if (WIFSIGNALED(raw)) return ExitStatus{.code = -1, .signal = WTERMSIG(raw)};
  return ExitStatus{.code = WEXITSTATUS(raw), .signal = 0};
}

// Owns the descriptors opened while setting a child up.
struct Pipe {
  int parent = -1;
  int child = -1;
  ~Pipe() {
    if (parent >= 0) ::close(parent);
    if (child >= 0) ::close(child);
  }
};

std::expected<void, ProcessError> make_pipe(Pipe& p, bool child_reads) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(os_error(ProcessErrorKind::SpawnFailed, "pipe", errno));
  p.parent = child_reads ? fds[1] : fds[0];
  p.child = child_reads ? fds[0] : fds[1];
  return {};
}

}  // namespace

std::string ExitStatus::to_string() const {
  if (signal != 0) return fmt::format("killed by signal {}", signal);
  return fmt::format("exit code {}", code);
}

std::optional<fs::path> find_program(std::string_view program, std::string_view path_var) {
  if (program.find('/') != std::string_view::npos) {
    return is_executable_file(fs::path(program)) ? std::optional(fs::path(program)) : std::nullopt;
  }
  if (path_var.empty()) path_var = kDefaultPath;
  size_t start = 0;
  while (start <= path_var.size()) {
    size_t end = path_var.find(':', start);
    if (end == std::string_view::npos) end = path_var.size();
    std::string_view dir = path_var.substr(start, end - start);
    fs::path candidate = fs::path(dir.empty() ? "." : std::string(dir)) / std::string(program);
    if (is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

std::expected<Child, ProcessError> spawn(const Command& command) {
  if (command.program.empty()) {
    return std::unexpected(ProcessError(ProcessErrorKind::InvalidArgument, "empty program name"));
  }
  if (has_nul(command.program)) {
    return std::unexpected(ProcessError(ProcessErrorKind::InvalidArgument, "program name contains a NUL byte"));
  }
  for (size_t i = 0; i < command.args.size(); ++i) {
    if (has_nul(command.args[i])) {
      return std::unexpected(ProcessError(ProcessErrorKind::InvalidArgument,
                                          fmt::format("argument {} of {} contains a NUL byte", i + 1, command.program)));
    }
  }
  auto env = build_env(command);
  if (!env) return std::unexpected(std::move(env.error()));
  if (command.cwd) {
    std::error_code ec;
    if (!fs::is_directory(*command.cwd, ec)) {
      return std::unexpected(ProcessError(ProcessErrorKind::SpawnFailed,
                                          fmt::format("working folder {} does not exist", command.cwd->string())));
    }
  }
  std::string lookup = command.program;
  if (command.cwd && lookup.find('/') != std::string::npos && !lookup.starts_with('/')) {
    lookup = (*command.cwd / lookup).string();
  }
  auto resolved = find_program(lookup, env_value(*env, "PATH"));
  if (!resolved) {
    return std::unexpected(
        ProcessError(ProcessErrorKind::NotFound, fmt::format("program not found: {}", command.program)));
  }

  Pipe in, out, err;
  auto setup = [&](Pipe& p, Stdio mode, bool child_reads) -> std::expected<void, ProcessError> {
    if (mode == Stdio::Pipe) return make_pipe(p, child_reads);
    if (mode == Stdio::Null) {
      p.child = ::open("/dev/null", (child_reads ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
      if (p.child < 0) return std::unexpected(os_error(ProcessErrorKind::SpawnFailed, "open /dev/null", errno));
    }
    return {};
  };
  if (auto r = setup(in, command.stdin_mode, true); !r) return std::unexpected(r.error());
  if (auto r = setup(out, command.stdout_mode, false); !r) return std::unexpected(r.error());
  if (auto r = setup(err, command.stderr_mode, false); !r) return std::unexpected(r.error());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in.child >= 0) posix_spawn_file_actions_adddup2(&actions, in.child, STDIN_FILENO);
  if (out.child >= 0) posix_spawn_file_actions_adddup2(&actions, out.child, STDOUT_FILENO);
  if (err.child >= 0) posix_spawn_file_actions_adddup2(&actions, err.child, STDERR_FILENO);
  if (command.cwd) posix_spawn_file_actions_addchdir_np(&actions, command.cwd->c_str());
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const auto& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : *env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, resolved->c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    auto kind = rc == ENOENT || rc == EACCES || rc == ENOEXEC ? ProcessErrorKind::NotFound : ProcessErrorKind::SpawnFailed;
    return std::unexpected(os_error(kind, fmt::format("failed to start {}", command.program), rc));
  }

  Child child;
  child.pid_ = pid;
  child.pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  child.stdin_fd_ = std::exchange(in.parent, -1);
  child.stdout_fd_ = std::exchange(out.parent, -1);
  child.stderr_fd_ = std::exchange(err.parent, -1);
  return child;
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      stdin_fd_(std::exchange(other.stdin_fd_, -1)),
      stdout_fd_(std::exchange(other.stdout_fd_, -1)),
      stderr_fd_(std::exchange(other.stderr_fd_, -1)),
      status_(other.status_) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    this->~Child();
    new (this) Child(std::move(other));
  }
  return *this;
}

Child::~Child() {
  if (pid_ > 0 && !status_) {
    kill_group(SIGKILL);
    int raw;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
  }
  close_all();
}

void Child::close_all() {
  for (int* fd : {&pidfd_, &stdin_fd_, &stdout_fd_, &stderr_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void Child::kill_group(int sig) {
  // Once reaped, the group id may belong to someone else.
  if (pid_ > 0 && !status_) ::kill(-pid_, sig);
}

std::expected<std::optional<ExitStatus>, ProcessError> Child::wait(std::optional<std::chrono::milliseconds> timeout) {
  if (status_) return status_;
  if (timeout && pidfd_ >= 0) {
    pollfd p{pidfd_, POLLIN, 0};
    int rc;
    while ((rc = ::poll(&p, 1, static_cast<int>(timeout->count()))) < 0 && errno == EINTR) {
    }
    if (rc == 0) return std::optional<ExitStatus>();
  }
  int raw;
  for (;;) {
    pid_t r = ::waitpid(pid_, &raw, 0);
    if (r == pid_) break;
    if (r < 0 && errno == EINTR) continue;
    return std::unexpected(os_error(ProcessErrorKind::Io, "waitpid", errno));
  }
  status_ = decode_status(raw);
  return status_;
}

}  // namespace util::process
