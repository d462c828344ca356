// Registration, sessions, snapshots and small state of the manager.

#include <filesystem>

#include "manager_fixture.h"

namespace qz_agent {
namespace {

using testing::ctx;
using testing::ManagerTest;
using std::chrono::seconds;

class AgentManagerRegistry : public ManagerTest {};

TEST_F(AgentManagerRegistry, CoreFlagsAndDefaults) {
  EXPECT_FALSE(manager().set_app_active(true));  // active from the start
  EXPECT_FALSE(manager().set_app_active(false));
  EXPECT_TRUE(manager().set_app_active(true));
  EXPECT_FALSE(manager().set_app_active(true));
  EXPECT_FALSE(manager().is_terminal_visible("x"));
  EXPECT_EQ(manager().surface_for_terminal("x"), TerminalSurface::TerminalSession);
  EXPECT_EQ(manager().get_state("x"), AgentState::Idle);
  EXPECT_EQ(manager().get_notification_snapshot("x"), NotificationSnapshot{});
  EXPECT_EQ(manager().hook_port(), kPreferredHookPort);
}

TEST_F(AgentManagerRegistry, LifecycleTraceSwitchIsExactlyOne) {
  for (auto [value, on] : {std::pair{"1", true}, {"01", false}, {"yes", false}, {"", false}, {" 1", false}}) {
    setenv("QUORVEX_LIFECYCLE_TRACE", value, 1);
    EXPECT_EQ(ManagerOptions::from_environment().lifecycle_trace, on) << value;
  }
  unsetenv("QUORVEX_LIFECYCLE_TRACE");
  EXPECT_FALSE(ManagerOptions::from_environment().lifecycle_trace);
  setenv("QUORVEX_HOOK_TRACE", "", 1);
  EXPECT_TRUE(ManagerOptions::from_environment().hook_trace);
  unsetenv("QUORVEX_HOOK_TRACE");
}

TEST_F(AgentManagerRegistry, RegistrationAndMetadata) {
  manager().register_session_with_workspace("t1", "/w/app", "main", std::string_view("ws"), TerminalSurface::ApiChat);
  EXPECT_EQ(manager().terminal_metadata("t1"), (TerminalMetadata{"main", "ws", TerminalSurface::ApiChat}));
  manager().register_session_with_workspace("t1", "/w/app", "dev", std::nullopt, TerminalSurface::TerminalSession);
  EXPECT_EQ(manager().terminal_metadata("t1"), (TerminalMetadata{"dev", std::nullopt, TerminalSurface::TerminalSession}));
  EXPECT_EQ(manager().terminal_ids_for_worktree("/w/./app/"), std::vector<std::string>{"t1"});
}

TEST_F(AgentManagerRegistry, RemoveTerminalSignalsOnlyRealChanges) {
  manager().remove_terminal("never");
  EXPECT_EQ(ticks(), 0u);
  manager().suppress_next_slash_command_lifecycle("only-suppressed");
  manager().remove_terminal("only-suppressed");
  EXPECT_EQ(ticks(), 0u);
  reg("t1");
  manager().remove_terminal("t1");
  EXPECT_EQ(ticks(), 1u);
  EXPECT_FALSE(manager().is_registered("t1"));
}

TEST_F(AgentManagerRegistry, RemoveWorktreeMatchesSpellingsAndLinks) {
  std::filesystem::create_directories(dir.path() / "real");
  std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  const std::string real = (dir.path() / "real").string();
  const std::string link = (dir.path() / "link").string();
  reg("a", real);
  reg("b", link);
  manager().update_worktree(link, "/elsewhere", "x");  // lexical only: moves "b", not "a"
  EXPECT_EQ(manager().worktree_for_terminal("a"), real);
  EXPECT_EQ(manager().worktree_for_terminal("b"), "/elsewhere");
  reg("c", link);
  clear_channels();
  manager().remove_worktree(real + "/");
  EXPECT_FALSE(manager().is_registered("a"));
  EXPECT_FALSE(manager().is_registered("c"));
  EXPECT_TRUE(manager().is_registered("b"));
  manager().remove_worktree("/nothing/here");
  EXPECT_GE(ticks(), 1u);
}

TEST_F(AgentManagerRegistry, TargetBranchesUseTheNormalisedPath) {
  manager().set_target_branch("/w/x/../app", std::string("develop"));
  EXPECT_EQ(manager().target_branch("/w/app"), "develop");
  manager().set_target_branch("/w/x/../app", std::nullopt);
  EXPECT_EQ(manager().target_branch("/w/app"), std::nullopt);
  manager().set_target_branch("/w/app", std::string("main"));
  manager().set_target_branch("/w/app/", std::nullopt);
  EXPECT_EQ(manager().target_branch("/w/app"), std::nullopt);
}

TEST_F(AgentManagerRegistry, MarkViewedClearsAttention) {
  reg("t1");
  manager().handle_hook_with_context("t1", HookEvent::PermissionRequest, ctx());
  clear_channels();
  manager().mark_viewed("t1");
  TerminalLifecycle record = manager().lifecycle_for_terminal("t1");
  EXPECT_EQ(record.attention, std::nullopt);
  EXPECT_EQ(record.phase, 0);
  EXPECT_EQ(intents().size(), 1u);
  EXPECT_EQ(ticks(), 1u);

  // Nothing to clear: nothing sent.
  manager().mark_viewed("t1");
  EXPECT_TRUE(intents().empty());
  // An unregistered terminal gets a record; its intent has no target.
  manager().mark_viewed("ghost");
  EXPECT_TRUE(intents().empty());
}

TEST_F(AgentManagerRegistry, WorktreeStatesAndCounts) {
  reg("a", "/w/one", "");
  reg("b", "/w/one/", "feature");
  reg("c", "/w/two", "");
  manager().handle_hook_with_context("a", HookEvent::PermissionRequest, ctx("s"));
  manager().handle_hook_with_context("c", HookEvent::Stop, ctx("s"));
  manager().handle_hook_with_context("b", HookEvent::UserPromptSubmit, ctx("s2"));
  auto states = manager().list_worktree_states();
  ASSERT_EQ(states.size(), 2u);
  for (const auto& s : states) {
    if (s.worktree_path == "/w/two") {
      EXPECT_EQ(s.state, AgentState::Review);
      EXPECT_EQ(s.branch, "");
    } else {
      EXPECT_EQ(s.state, AgentState::Permission);
      EXPECT_EQ(s.branch, "feature");
      EXPECT_EQ(s.terminal_ids.size(), 2u);
    }
  }
  EXPECT_EQ(manager().unseen_session_count(), 2u);  // Permission and Review, not Working

  auto counts = manager().collect_worktree_activity_prompt_counts({"/w/one/", "/w/one", "/w/two"});
  EXPECT_EQ(counts.prompt_totals, (std::map<std::string, uint64_t>{{"/w/one/", 1}}));
  EXPECT_EQ(counts.last_activity.size(), 2u);
  EXPECT_TRUE(counts.last_activity.contains("/w/two"));
}

TEST_F(AgentManagerRegistry, WorktreeSnapshotAggregation) {
  reg("a", "/w/one");
  reg("b", "/w/one");
  manager().handle_hook_with_context("a", HookEvent::UserPromptSubmit, ctx("s"));
  manager().handle_hook_with_context("b", HookEvent::Stop, ctx("s"));
  NotificationSnapshot snap = manager().get_worktree_notification_snapshot("/w/one");
  EXPECT_EQ(snap.state, AgentState::Working);
  EXPECT_EQ(snap.attention, NotificationAttention::Completion);
  EXPECT_TRUE(snap.unseen);
  auto all = manager().collect_worktree_notification_snapshots({"/w/one", "/w/none"});
  EXPECT_EQ(all.at("/w/none"), NotificationSnapshot{});
}

TEST_F(AgentManagerRegistry, PendingNavigationIsTakenOnce) {
  manager().set_pending_navigation(PendingNavigation{"/w", "t1"});
  manager().set_pending_navigation(PendingNavigation{"/w", "t2"});
  EXPECT_EQ(manager().take_pending_navigation()->terminal_id, "t2");
  EXPECT_EQ(manager().take_pending_navigation(), std::nullopt);
}

TEST_F(AgentManagerRegistry, SessionsPerTerminalAndWorktree) {
  manager().set_session_id("t1", "  s1 ");
  EXPECT_EQ(manager().session_id("t1"), "s1");
  EXPECT_EQ(manager().exact_session_id("t1"), "s1");
  manager().set_session_id("t2", "   ");
  EXPECT_EQ(manager().session_id("t2"), std::nullopt);

  reg("a", "/w/one");
  reg("b", "/w/one");
  manager().store_session_for_worktree("/w/one", "x");
  EXPECT_EQ(manager().session_id("a"), std::nullopt);  // two terminals: not attributable
  manager().remove_terminal("b");
  manager().set_session_id("a", "keep");
  manager().store_missing_session_for_worktree("/w/one", "new");
  EXPECT_EQ(manager().session_id("a"), "keep");
  EXPECT_EQ(manager().exact_session_id("a"), "new");
}

TEST_F(AgentManagerRegistry, RebindMovesTheLiveRootSession) {
  reg("t1");
  manager().rebind_live_root_session_for_terminal("t1");  // no session: nothing
  manager().handle_hook_with_context("t1", HookEvent::UserPromptSubmit, ctx("old", "u1"));
  manager().set_session_id("t1", "new");
  manager().rebind_live_root_session_for_terminal("t1");
  EXPECT_EQ(manager().lifecycle_for_terminal("t1").session_id, "new");
  EXPECT_EQ(manager().hook_scope("t1", ctx("new")), ProviderLifecycleScope::Root);
  EXPECT_EQ(manager().hook_scope("t1", ctx("other")), ProviderLifecycleScope::Child);
}

TEST_F(AgentManagerRegistry, DiscoveryRecordsTheClaudeSession) {
  reg("t1");
  lookup->claude_session = "claude-1";
  manager().spawn_session_discovery("t1", "/w/app", std::chrono::system_clock::now());
  for (int i = 0; i < 400 && !manager().session_id("t1"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(manager().session_id("t1"), "claude-1");
  EXPECT_EQ(manager().exact_session_id("t1"), std::nullopt);
}

TEST_F(AgentManagerRegistry, DiscoveryLeavesAnotherTerminalsSession) {
  reg("t1", "/w/one");
  reg("t2", "/w/two");
  manager().set_session_id("t2", "claude-1");
  lookup->claude_session = "claude-1";
  manager().spawn_session_discovery("t1", "/w/one", std::chrono::system_clock::now());
  for (int i = 0; i < 400; ++i) {
    {
      std::lock_guard lock(lookup->mutex);
      if (lookup->discover_calls >= 20) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::lock_guard lock(lookup->mutex);
  EXPECT_EQ(lookup->discover_calls, 20);
  EXPECT_EQ(manager().session_id("t1"), std::nullopt);
}

TEST_F(AgentManagerRegistry, UnregisteredSessionRecordsAreBounded) {
  for (size_t i = 0; i < kMaxUnregisteredSessionTerminals + 5; ++i) {
    manager().set_session_path("ghost" + std::to_string(i), "/p");
  }
  EXPECT_EQ(manager().session_path("ghost0"), std::nullopt);
  EXPECT_EQ(manager().session_path("ghost" + std::to_string(kMaxUnregisteredSessionTerminals + 4)), "/p");
  // Registered terminals are never forgotten this way, and old records expire.
  reg("ghost5");
  advance(seconds(601));
  manager().set_session_path("late", "/q");
  EXPECT_EQ(manager().session_path("ghost5"), "/p");
  EXPECT_EQ(manager().session_path("ghost10"), std::nullopt);
  EXPECT_EQ(manager().session_path("late"), "/q");
}

}  // namespace
}  // namespace qz_agent
