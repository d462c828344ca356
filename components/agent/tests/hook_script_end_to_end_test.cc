// Both ends of the hook protocol together: the hook script as the installer
// writes it, run for real, against the hook endpoint on 127.0.0.1, with only
// the port and token files the endpoint wrote at start-up to find it.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "agent/hook_server.h"
#include "manager_fixture.h"
#include "settings/shell_hooks.h"
#include "util/fs.h"
#include "util/process.h"
#include "util/testing/temp_dir.h"

namespace qz_agent {
namespace {

namespace fs = std::filesystem;
namespace shell_hooks = qz_settings::shell_hooks;
using namespace std::chrono_literals;

class HookScriptEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home());
    fs::create_directories(work());
    if (const char* old = std::getenv("HOME")) old_home_ = old;
    // The installer places everything under $HOME.
    ::setenv("HOME", home().c_str(), 1);
    ::testing::internal::CaptureStderr();
    auto installed = shell_hooks::ensure_hooks_installed();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(installed) << installed.error().to_string();

    ManagerOptions options;
    options.data_dir = data();
    options.hook_port = 0;  // the script must find the port through the files
    options.session_lookup = std::make_shared<testing::FakeSessionLookup>();
    manager = std::make_shared<AgentStateManager>(options);
    auto bound = HookServer::bind(manager);
    ASSERT_TRUE(bound) << bound.error().to_string();
    server = std::move(*bound);
    server->run();
    manager->register_session_with_workspace("t1", fs::canonical(work()).string(), "main", std::nullopt,
                                             TerminalSurface::TerminalSession);
  }

  void TearDown() override {
    server.reset();
    if (old_home_) {
      ::setenv("HOME", old_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

  // HOME has a blank in its name, as the scripts must quote every path.
  fs::path home() const { return root_.path() / "home dir"; }
  fs::path data() const { return home() / ".quorvex"; }
  fs::path work() const { return root_.path() / "work"; }

  // Runs hooks/notify.sh as an agent in terminal t1 would, with neither the
  // port nor the token in its environment, and waits until the endpoint has
  // handled what it sent.
  void notify(const std::string& input) {
    const uint64_t before = server->stats().processed;
    util::process::Command command("bash", {(data() / "hooks" / "notify.sh").string()});
    command.clear_env = true;
    command.set_env("HOME", home().string())
        .set_env("PATH", "/usr/local/bin:/usr/bin:/bin")
        .set_env("LANG", "C.UTF-8")
        .set_env("QUORVEX_MANAGED_AGENT", "1")
        .set_env("QUORVEX_TERMINAL_ID", "t1")
        .set_env("QUORVEX_WORKTREE_PATH", work().string())
        .set_env("QUORVEX_INSTANCE_ID", std::to_string(::getpid()))
        .set_env("QUORVEX_ENV", "release")
        .set_env("QUORVEX_HOOK_VERSION", "7")
        .current_dir(work());
    auto output = util::process::run(command, {.stdin_data = input, .timeout = 30s});
    ASSERT_TRUE(output) << output.error().to_string();
    EXPECT_TRUE(output->status.success()) << output->status.to_string() << output->stderr_text;
    EXPECT_EQ(output->stdout_text, "");
    for (int i = 0; i < 1000 && server->stats().processed <= before; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(server->stats().processed, before + 1) << "the event never reached the endpoint";
  }

  void write_tokens(std::string_view token) {
    ASSERT_TRUE(shell_hooks::write_hook_token_discovery(data(), token));
    ASSERT_TRUE(shell_hooks::write_hook_token_file(data(), token, ::getpid()));
  }

  std::shared_ptr<AgentStateManager> manager;
  std::unique_ptr<HookServer> server;

 private:
  util::testing::TempDir root_;
  std::optional<std::string> old_home_;
};

TEST_F(HookScriptEndToEnd, EventsReachTheManagerOnlyWithTheInstanceToken) {
  // What the endpoint wrote at start-up is all the script has to go on.
  const std::string pid = std::to_string(::getpid());
  const std::string port = std::to_string(server->port()) + "\n";
  EXPECT_EQ(util::fs::read_to_string(data() / "instances" / pid / "hook-port"), port);
  EXPECT_EQ(util::fs::read_to_string(data() / "hook-port"), port);
  EXPECT_EQ(util::fs::read_to_string(data() / "instances" / pid / "hook-token"), manager->hook_token() + "\n");

  notify(R"({"hook_event_name":"UserPromptSubmit","prompt":"fix the bug"})");
  EXPECT_EQ(manager->get_state("t1"), AgentState::Working);

  // Answered like any other request, then dropped.
  write_tokens(std::string(64, 'f'));
  notify(R"({"hook_event_name":"Stop"})");
  EXPECT_EQ(manager->get_state("t1"), AgentState::Working);

  write_tokens(manager->hook_token());
  notify(R"({"hook_event_name":"Stop"})");
  EXPECT_EQ(manager->get_state("t1"), AgentState::Review);

  // Delivered each time, so nothing waits in the script's queue.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(data() / "hook-queue", ec)) {
    if (entry.path().extension() == ".event") ADD_FAILURE() << "queued: " << entry.path();
  }
}

}  // namespace
}  // namespace qz_agent
