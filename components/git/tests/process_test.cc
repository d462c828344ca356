#include "git/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "util/testing/temp_dir.h"

namespace qz_git {
namespace {

using namespace std::chrono_literals;

TEST(GitBatchModeSshCommand, AddsBatchModeOnce) {
  struct Case {
    std::optional<std::string_view> user;
    std::string expected;
  };
  std::vector<Case> cases = {
      {std::nullopt, "ssh -oBatchMode=yes"},
      {"   ", "ssh -oBatchMode=yes"},
      {"ssh -i ~/.ssh/key", "ssh -i ~/.ssh/key -oBatchMode=yes"},
      {"ssh -o BatchMode=yes", "ssh -o BatchMode=yes"},
      {"ssh -O BATCHMODE=YES -p 22", "ssh -O BATCHMODE=YES -p 22"},
      {"ssh -o BatchMode=no", "ssh -o BatchMode=no -oBatchMode=yes"},
      {"\xff", "ssh -oBatchMode=yes"},
  };
  for (const auto& c : cases) EXPECT_EQ(batch_mode_ssh_command(c.user), c.expected) << c.expected;
}

TEST(GitRunner, ChildSeesTheNoPromptEnvironment) {
  ::unsetenv("GIT_SSH_COMMAND");
  util::testing::TempDir dir;
  auto out = run_noninteractive_command_with_timeout(
      "sh", {"-c", "echo \"$GIT_TERMINAL_PROMPT|$GH_PROMPT_DISABLED|$GCM_INTERACTIVE|$GCM_MODAL_PROMPT|$GIT_ASKPASS|$SSH_ASKPASS|$GIT_SSH_COMMAND\"; pwd; cat"},
      dir.path(), 10, "sh env");
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_TRUE(out->status.success());
  std::string askpass = ::access("/usr/bin/false", F_OK) == 0 ? "/usr/bin/false" : "/bin/false";
  EXPECT_EQ(out->stdout_text, fmt::format("0|1|never|0|{0}|{0}|ssh -oBatchMode=yes\n{1}\n", askpass, dir.path().string()));
}

TEST(GitRunner, UserSshCommandKeepsItsOptions) {
  ::setenv("GIT_SSH_COMMAND", "ssh -i /k", 1);
  auto out = run_noninteractive_command_with_timeout("sh", {"-c", "printf %s \"$GIT_SSH_COMMAND\""}, "/", 10, "sh");
  ::unsetenv("GIT_SSH_COMMAND");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->stdout_text, "ssh -i /k -oBatchMode=yes");
}

TEST(GitRunner, NonZeroExitIsAResultNotAnError) {
  auto out = run_noninteractive_command_with_timeout("sh", {"-c", "echo bad >&2; exit 1"}, "/", 10, "sh fail");
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->status.success());
  EXPECT_EQ(out->status.code, 1);
  EXPECT_EQ(out->stderr_text, "bad\n");
}

TEST(GitRunner, MissingProgramFailsToStart) {
  auto out = run_noninteractive_command_with_timeout("/nonexistent/qz-nope", {}, "/", 10, "nope run");
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message(), "failed to start nope run");
  EXPECT_GE(out.error().chain().size(), 2u);
}

bool process_alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

TEST(GitRunner, TimeOutKillsTheWholeGroupAndKeepsStderr) {
  util::testing::TempDir dir;
  auto pidfile = dir.path() / "pid";
  auto start = std::chrono::steady_clock::now();
  util::process::Command cmd("sh", {"-c", "sleep 30 & echo $! > \"$0\"; echo stuck >&2; wait", pidfile.string()});
  configure_noninteractive_command(cmd);
  auto out = run_command_with_timeout(cmd, 300ms, "slow thing");
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().to_string(), "slow thing timed out after 0.3s: stuck");
  EXPECT_LT(took, 2s);
  std::ifstream in(pidfile);
  pid_t pid = 0;
  in >> pid;
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 100 && process_alive(pid); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(process_alive(pid));
}

TEST(GitRunner, TimeOutWithoutStderrHasShortMessage) {
  util::process::Command cmd("sleep", {"5"});
  auto out = run_command_with_timeout(cmd, 2.5s / 25, "nap");
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().to_string(), "nap timed out after 0.1s");
}

TEST(GitRunner, BackgroundChildHoldingStdoutDoesNotDelayTheResult) {
  auto start = std::chrono::steady_clock::now();
  auto out = run_noninteractive_command_with_timeout("sh", {"-c", "sleep 20 & echo done"}, "/", 30, "bg");
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(out->stdout_text, "done\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(GitRunner, LargeOutputOnBothPipesDoesNotDeadlock) {
  auto out = run_noninteractive_command_with_timeout(
      "sh", {"-c", "i=0; while [ $i -lt 40 ]; do head -c 65536 /dev/zero; head -c 65536 /dev/zero >&2; i=$((i+1)); done"},
      "/", 60, "big");
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(out->stdout_text.size(), 40u * 65536);
  EXPECT_EQ(out->stderr_text.size(), 40u * 65536);
}

}  // namespace
}  // namespace qz_git
