#pragma once
// A manager with a virtual clock, a temporary data folder and a scripted
// session lookup, plus helpers to read what it sent to the application.

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "agent/agent_state_manager.h"
#include "util/testing/temp_dir.h"

namespace qz_agent {
inline void PrintTo(AgentState s, std::ostream* os) { *os << agent_state_name(s); }
inline void PrintTo(LifecycleSignalKind k, std::ostream* os) { *os << "LifecycleSignalKind(" << int(k) << ")"; }
}  // namespace qz_agent

namespace qz_agent::testing {

class FakeSessionLookup : public SessionLookup {
 public:
  std::string codex_resolve_root_session_id(std::string_view id) override {
    std::lock_guard lock(mutex);
    auto it = parents.find(std::string(id));
    return it == parents.end() ? std::string(id) : it->second;
  }
  std::optional<std::string> codex_session_file_path(std::string_view id) override {
    std::lock_guard lock(mutex);
    auto it = files.find(std::string(id));
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> discover_claude_session_id(std::string_view, std::chrono::system_clock::time_point) override {
    std::lock_guard lock(mutex);
    ++discover_calls;
    return claude_session;
  }

  std::mutex mutex;
  std::map<std::string, std::string> parents;
  std::map<std::string, std::string> files;
  std::optional<std::string> claude_session;
  int discover_calls = 0;
};

class ManagerTest : public ::testing::Test {
 protected:
  ManagerTest() : manager_(make_options()) {}

  ManagerOptions make_options() {
    ManagerOptions options;
    options.data_dir = dir.path();
    options.hook_token = "secret";
    options.session_lookup = lookup;
    options.clock = [this] { return Instant{} + std::chrono::hours(1) + std::chrono::milliseconds(elapsed_ms.load()); };
    options.discovery_interval = std::chrono::milliseconds(5);
    options.sounds.task_complete = NotificationSound::Glass;
    options.sounds.approval_needed = NotificationSound::Ping;
    return options;
  }

  void advance(std::chrono::milliseconds ms) { elapsed_ms += ms.count(); }
  void advance(std::chrono::seconds s) { advance(std::chrono::duration_cast<std::chrono::milliseconds>(s)); }
  Instant now() { return manager().now(); }

  AgentStateManager& manager() { return manager_; }

  void reg(std::string_view terminal, std::string_view worktree = "/w/app", std::string_view branch = "main",
           TerminalSurface surface = TerminalSurface::TerminalSession) {
    manager().register_session_with_workspace(terminal, worktree, branch, std::string_view("ws-1"), surface);
  }

  template <class T>
  static std::vector<T> drain(const Receiver<T>& rx) {
    std::vector<T> out;
    while (auto v = rx.try_recv()) out.push_back(std::move(*v));
    return out;
  }
  std::vector<LifecycleNotificationSignalIntent> intents() { return drain(intents_rx); }
  size_t ticks() { return drain(ticks_rx).size(); }
  std::vector<std::string> settled() { return drain(settled_rx); }
  std::vector<PromptSubmitSignal> prompts() { return drain(prompts_rx); }
  void clear_channels() {
    intents();
    ticks();
    settled();
    prompts();
  }

  util::testing::TempDir dir;
  std::shared_ptr<FakeSessionLookup> lookup = std::make_shared<FakeSessionLookup>();
  std::atomic<int64_t> elapsed_ms{0};

 private:
  AgentStateManager manager_;

 protected:
  Receiver<LifecycleNotificationSignalIntent> intents_rx = manager_.lifecycle_notification_receiver();
  Receiver<Tick> ticks_rx = manager_.state_change_receiver();
  Receiver<std::string> settled_rx = manager_.settled_review_receiver();
  Receiver<PromptSubmitSignal> prompts_rx = manager_.prompt_submit_receiver();
};

inline HookContext ctx(std::optional<std::string> session = std::nullopt, std::optional<std::string> turn = std::nullopt,
                       std::optional<HookNotificationContext> notification = std::nullopt) {
  return HookContext{std::move(session), std::move(turn), std::move(notification)};
}

inline HookNotificationContext excerpt(std::string text) {
  HookNotificationContext c;
  c.message_excerpt = std::move(text);
  return c;
}

}  // namespace qz_agent::testing
