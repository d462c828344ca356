#pragma once
// A temporary HOME with the integration installed, a folder of fake agent
// programs behind the wrapper folder on PATH, and a runner for the installed
// scripts with a clean environment.

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/shell_hooks.h"
#include "util/testing/temp_dir.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/process.h"

namespace qz_settings::testing {

namespace fs = std::filesystem;

inline void write_executable(const fs::path& path, const std::string& text) {
  ASSERT_TRUE(util::fs::create_dirs(path.parent_path()));
  ASSERT_TRUE(util::fs::write_atomic(path, text, {.mode = 0755}));
}

inline std::string read_file(const fs::path& path) {
  auto text = util::fs::read_to_string(path);
  return text ? *text : std::string();
}

inline mode_t mode_of(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

inline util::Json parse_json(const std::string& text) {
  auto parsed = util::json::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : util::Json();
}

struct RunResult {
  int code = -1;
  int signal = 0;
  std::string out;
  std::string err;
};

// HOME has a blank in its name, so every generated path must be quoted.
class ScriptEnv {
 public:
  ScriptEnv() {
    fs::create_directories(home());
    old_home_ = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    ::setenv("HOME", home().c_str(), 1);
    fs::create_directories(real_bin());
    fs::create_directories(work());
    fs::create_directories(tmp());
  }
  ~ScriptEnv() {
    if (old_home_) {
      ::setenv("HOME", old_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }
  ScriptEnv(const ScriptEnv&) = delete;
  ScriptEnv& operator=(const ScriptEnv&) = delete;

  // Installs the integration into the temporary HOME.
  void install() { ASSERT_TRUE(shell_hooks::ensure_hooks_installed()); }

  fs::path home() const { return root_.path() / "home dir"; }
  fs::path data() const { return home() / ".quorvex"; }
  fs::path hooks() const { return data() / "hooks"; }
  fs::path bin() const { return data() / "bin"; }
  fs::path notify() const { return hooks() / "notify.sh"; }
  fs::path real_bin() const { return root_.path() / "real-bin"; }
  fs::path work() const { return root_.path() / "work"; }

  // Wrapper folder first, then the fake programs, then the system.
  std::string path_var() const { return bin().string() + ":" + real_bin().string() + ":/usr/local/bin:/usr/bin:/bin"; }

  std::map<std::string, std::string> base_env() const {
    return {{"HOME", home().string()}, {"PATH", path_var()}, {"LANG", "C.UTF-8"}, {"SHELL", "/bin/bash"},
            {"TMPDIR", (root_.path() / "tmp").string()}};
  }
  // The environment of an application-launched agent terminal.
  std::map<std::string, std::string> managed_env(uint16_t port) const {
    auto env = base_env();
    env["QUORVEX_MANAGED_AGENT"] = "1";
    env["QUORVEX_TERMINAL_ID"] = "term-1";
    env["QUORVEX_WORKTREE_PATH"] = work().string();
    env["QUORVEX_ENV"] = "release";
    env["QUORVEX_HOOK_VERSION"] = "7";
    env["QUORVEX_PORT"] = std::to_string(port);
    return env;
  }

  RunResult run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                std::optional<std::string> stdin_data = std::nullopt, std::optional<fs::path> cwd = std::nullopt,
                std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
    fs::create_directories(root_.path() / "tmp");
    util::process::Command command(argv.at(0), {argv.begin() + 1, argv.end()});
    command.clear_env = true;
    for (const auto& [key, value] : env) command.set_env(key, value);
    command.current_dir(cwd.value_or(work()));
    auto output = util::process::run(command, {.stdin_data = std::move(stdin_data), .timeout = timeout});
    RunResult result;
    if (!output) {
      result.err = output.error().to_string();
      return result;
    }
    result.code = output->status.code;
    result.signal = output->status.signal;
    result.out = output->stdout_text;
    result.err = output->stderr_text;
    return result;
  }

  // Every file of the queue, in name order.
  std::vector<fs::path> queued() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data() / "hook-queue", ec)) {
      if (entry.path().extension() == ".event") out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 fs::path tmp() const { return root_.path() / "tmp"; }

 private:
  util::testing::TempDir root_;
  std::optional<std::string> old_home_;
};

}  // namespace qz_settings::testing
