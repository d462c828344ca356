#pragma once
// Starting child programs.
//
// Every child process of the application goes through here: an argv (never a
// shell string), control of the environment and working folder, and its own
// session and process group, so a time-out or `kill_group` stops everything it
// started. Children begin with an empty signal mask and default signal
// dispositions whatever the parent blocks.
//
//   util::process::Command git("git", {"status", "--porcelain"});
//   git.current_dir(repo).set_env("GIT_TERMINAL_PROMPT", "0");
//   auto out = util::process::run(git, {.timeout = std::chrono::seconds(30)});
//   if (!out) ...                       // missing program, time-out, ...
//   else if (!out->status.success()) ... // ran and failed: a result, not an error
//
// `run` may be called from any thread and blocks it; it ignores SIGPIPE for
// the process (a child that closes its input must not kill the parent).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/error.h"

namespace util::process {

enum class ProcessErrorKind {
  NotFound,         // the program does not exist or is not executable
  InvalidArgument,  // an argument or variable that cannot be passed (a NUL byte)
  SpawnFailed,      // the system refused to start it
  TimedOut,         // it ran past its time-out and was killed with its group
  Io,               // reading or writing its pipes failed
};
using ProcessError = TypedError<ProcessErrorKind>;

enum class Stdio { Null, Pipe, Inherit };

struct Command {
  explicit Command(std::string program, std::vector<std::string> args = {})
      : program(std::move(program)), args(std::move(args)) {}

  Command& arg(std::string value) {
    args.push_back(std::move(value));
    return *this;
  }
  Command& current_dir(std::filesystem::path dir) {
    cwd = std::move(dir);
    return *this;
  }
  Command& set_env(std::string key, std::string value) {
    env.emplace_back(std::move(key), std::move(value));
    return *this;
  }
  Command& remove_env(std::string key) {
    env.emplace_back(std::move(key), std::nullopt);
    return *this;
  }

  // A bare name is looked up in the child's PATH.
  std::string program;
  std::vector<std::string> args;
  std::optional<std::filesystem::path> cwd;
  // Start from an empty environment instead of this process's.
  bool clear_env = false;
  // Applied in order: a value sets the variable, nothing removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // Used by `spawn`; `run` always pipes stdout and stderr.
  Stdio stdin_mode = Stdio::Null;
  Stdio stdout_mode = Stdio::Pipe;
  Stdio stderr_mode = Stdio::Pipe;
};

struct ExitStatus {
  int code = 0;    // valid when signal is 0
  int signal = 0;  // the signal that ended it, or 0
  bool success() const { return signal == 0 && code == 0; }
  std::string to_string() const;
};

struct Output {
  ExitStatus status;
  std::string stdout_text;
  std::string stderr_text;
};

struct RunOptions {
  // Written to the child's standard input, which is then closed; unset means
  // the child reads from /dev/null.
  std::optional<std::string> stdin_data;
  // Past it the child's whole process group is killed.
  std::optional<std::chrono::milliseconds> timeout;
};

// Runs to completion, reading both output pipes without deadlock.
std::expected<Output, ProcessError> run(const Command& command, RunOptions options = {});

// A started child. Dropping it while it runs kills its process group and
// reaps it, so no child outlives its owner unnoticed.
class Child {
 public:
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }
  // The parent's ends of the pipes asked for (-1 otherwise). Taking one hands
  // over its ownership.
  int take_stdin() { return std::exchange(stdin_fd_, -1); }
  int take_stdout() { return std::exchange(stdout_fd_, -1); }
  int take_stderr() { return std::exchange(stderr_fd_, -1); }
  // Readable when the child has ended (for poll loops).
  int exit_fd() const { return pidfd_; }

  // Blocks until the child ends (or the time-out passes: nothing then).
  std::expected<std::optional<ExitStatus>, ProcessError> wait(
      std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // Sends `sig` to the child's process group (all it started).
  void kill_group(int sig);

 private:
  friend std::expected<Child, ProcessError> spawn(const Command& command);
  Child() = default;
  void close_all();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  std::optional<ExitStatus> status_;
};

std::expected<Child, ProcessError> spawn(const Command& command);

// The path `program` resolves to with the given PATH value.
std::optional<std::filesystem::path> find_program(std::string_view program, std::string_view path_var);

}  // namespace util::process
