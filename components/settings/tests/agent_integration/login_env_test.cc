// Shell start-up wrappers and the login-shell environment capture, with real
// shells whose start-up files misbehave the ways users' files do.
#include <gtest/gtest.h>

#include <chrono>

#include "settings/shell_hooks.h"
#include "support/script_env.h"

namespace qz_settings::testing {
namespace {

using shell_hooks::capture_login_shell_environment_with;
using Pairs = std::vector<std::pair<std::string, std::string>>;

std::optional<std::string> value_of(const Pairs& pairs, const std::string& name) {
  for (const auto& [k, v] : pairs) {
    if (k == name) return v;
  }
  return std::nullopt;
}

TEST(LoginEnvironment, CapturesThroughBannersAndKeepsWholeValues) {
  ScriptEnv env;
  ASSERT_TRUE(util::fs::write_atomic(env.home() / ".bash_profile",
                                     "echo 'Welcome! SHELL_ENV_START is not a marker'\n"
                                     "export MULTI=$'line one\\nline=two'\n"
                                     "export QUORVEX_TERMINAL_ID=leaked QUORVEX_PORT=4242 QUORVEX_HERMES_X=1\n"
                                     "read -r ignored\n"));
  ::testing::internal::CaptureStderr();
  Pairs pairs = capture_login_shell_environment_with("/bin/bash", {});
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  EXPECT_EQ(value_of(pairs, "MULTI"), "line one\nline=two");
  EXPECT_EQ(value_of(pairs, "QUORVEX_PORT"), "4242");
  EXPECT_EQ(value_of(pairs, "HOME"), env.home().string());
  for (const char* refused : {"QUORVEX_TERMINAL_ID", "QUORVEX_HERMES_X", "SHLVL", "_"}) {
    EXPECT_FALSE(value_of(pairs, refused)) << refused;
  }
}

TEST(LoginEnvironment, ABackgroundProcessHoldingTheOutputDoesNotStallIt) {
  ScriptEnv env;
  ASSERT_TRUE(util::fs::write_atomic(env.home() / ".bash_profile", "(sleep 30) &\nexport HELD=yes\n"));
  auto start = std::chrono::steady_clock::now();
  Pairs pairs = capture_login_shell_environment_with("/bin/bash", {});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(value_of(pairs, "HELD"), "yes");
}

TEST(LoginEnvironment, SlowShellTimesOut) {
  ScriptEnv env;
  ASSERT_TRUE(util::fs::write_atomic(env.home() / ".bash_profile", "sleep 5\n"));
  ::testing::internal::CaptureStderr();
  Pairs pairs = capture_login_shell_environment_with(
      "/bin/bash", {.shell = std::chrono::seconds(1), .drain = std::chrono::milliseconds(500)});
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(pairs.empty());
  EXPECT_EQ(err, "[app] Shell env capture timed out after 1s\n");
}

TEST(LoginEnvironment, FailuresGiveAnEmptyList) {
  ScriptEnv env;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(capture_login_shell_environment_with("/no/such/shell", {}).empty());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[app] Failed to spawn login shell for env capture"),
            std::string::npos);
  ASSERT_TRUE(util::fs::write_atomic(env.home() / ".bash_profile", "exit 0\n"));
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(capture_login_shell_environment_with("/bin/bash", {}).empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[app] Failed to validate login shell environment output: start/end markers missing or malformed\n");
}

TEST(ShellStartup, ZshRedirectEntries) {
  ScriptEnv env;
  std::string zdot = (env.data() / "zsh").string();
  using Map = std::map<std::string, std::string>;
  EXPECT_EQ(shell_hooks::shell_env_from("/bin/bash", std::nullopt, "/Users/u"), Map{});
  EXPECT_EQ(shell_hooks::shell_env_from("/bin/zsh", std::nullopt, "/Users/u"),
            (Map{{"QUORVEX_ORIG_ZDOTDIR", "/Users/u"}, {"ZDOTDIR", zdot}}));
  EXPECT_EQ(shell_hooks::shell_env_from("zsh", "", "/Users/u"),
            (Map{{"QUORVEX_ORIG_ZDOTDIR", "/Users/u"}, {"ZDOTDIR", zdot}}));
  EXPECT_EQ(shell_hooks::shell_env_from("/opt/homebrew/bin/zsh", "/z", "/Users/u"),
            (Map{{"QUORVEX_ORIG_ZDOTDIR", "/z"}, {"ZDOTDIR", zdot}}));
  EXPECT_EQ(shell_hooks::shell_env_from("/bin/zsh", std::nullopt, std::nullopt),
            (Map{{"QUORVEX_ORIG_ZDOTDIR", env.home().string()}, {"ZDOTDIR", zdot}}));
  EXPECT_EQ(shell_hooks::shell_startup_args_for("/usr/bin/bash"),
            (std::vector<std::string>{"--rcfile", (env.data() / "bash" / "rcfile").string()}));
  EXPECT_TRUE(shell_hooks::shell_startup_args_for("/bin/zsh").empty());
}

// The wrapper folder stays first even when the user's start-up files prepend their own.
TEST(ShellStartup, WrapperFolderStaysFirstInZshAndBash) {
  ScriptEnv env;
  ::testing::internal::CaptureStderr();
  env.install();
  ::testing::internal::GetCapturedStderr();
  fs::path user_dir = env.home() / "zdot";
  fs::create_directories(user_dir);
  ASSERT_TRUE(util::fs::write_atomic(user_dir / ".zshrc", "export PATH=\"/opt/tools/bin:$PATH\"\nexport FROM_USER_RC=1\n"));
  ASSERT_TRUE(util::fs::write_atomic(env.home() / ".bashrc", "export PATH=\"/opt/tools/bin:$PATH\"\n"));
  std::string first = env.bin().string() + ":/opt/tools/bin:";
  if (fs::exists("/usr/bin/zsh") || fs::exists("/bin/zsh")) {
    auto vars = env.base_env();
    for (const auto& [k, v] : shell_hooks::shell_env_from("/bin/zsh", user_dir.string(), std::nullopt)) vars[k] = v;
    auto zsh = env.run({"zsh", "-i", "-c", "print -r -- \"$PATH|$FROM_USER_RC|$ZDOTDIR\""}, vars);
    EXPECT_EQ(zsh.out.substr(0, first.size()), first) << zsh.out << zsh.err;
    EXPECT_NE(zsh.out.find("|1|" + user_dir.string()), std::string::npos) << zsh.out;
  }
  auto args = shell_hooks::shell_startup_args_for("/bin/bash");
  std::vector<std::string> argv{"bash"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"-i", "-c", "printf '%s' \"$PATH\""});
  auto bash = env.run(argv, env.base_env());
  EXPECT_EQ(bash.out.substr(0, first.size()), first) << bash.out << bash.err;
}

}  // namespace
}  // namespace qz_settings::testing
