// The flows of hook events through the manager: completion, waiting,
// resumption, cancels and outcomes, with what reaches the application.

#include "manager_fixture.h"

namespace qz_agent {
namespace {

using testing::ctx;
using testing::excerpt;
using testing::ManagerTest;
using std::chrono::seconds;

class AgentManagerFlows : public ManagerTest {};

TEST_F(AgentManagerFlows, PromptThenStopSettlesIntoReviewWithOneCompletedNotification) {
  reg("t1");
  clear_channels();
  manager().handle_hook_with_context("t1", HookEvent::UserPromptSubmit, ctx("s1", "u1", excerpt("fix the bug")));
  EXPECT_EQ(manager().get_state("t1"), AgentState::Working);
  auto started = intents();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].kind, LifecycleSignalKind::Working);
  EXPECT_EQ(prompts(), (std::vector<PromptSubmitSignal>{{"t1", "fix the bug"}}));
  EXPECT_EQ(ticks(), 1u);

  advance(seconds(3));
  manager().handle_hook_with_context("t1", HookEvent::Stop, ctx("s1", "u1", excerpt("**Done**: fixed it")));
  EXPECT_EQ(manager().get_state("t1"), AgentState::Review);
  auto done = intents();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].kind, LifecycleSignalKind::Completed);
  EXPECT_EQ(done[0].body, "Done: fixed it");
  EXPECT_EQ(done[0].sound, NotificationSound::Glass);
  EXPECT_EQ(done[0].worktree_path, "/w/app");
  EXPECT_EQ(done[0].branch, "main");
  EXPECT_EQ(done[0].workspace_id, "ws-1");
  EXPECT_EQ(done[0].turn_id, "u1");
  EXPECT_EQ(settled(), std::vector<std::string>{"/w/app"});
  EXPECT_EQ(ticks(), 1u);
  TerminalLifecycle record = manager().lifecycle_for_terminal("t1");
  EXPECT_TRUE(record.unseen);
  EXPECT_EQ(record.attention, NotificationAttention::Completion);
  EXPECT_TRUE(manager().has_finalized_root_run("t1"));
  EXPECT_EQ(manager().active_root_turn_id("t1"), std::nullopt);

  // A late duplicate Stop notifies nothing.
  manager().handle_hook_with_context("t1", HookEvent::Stop, ctx("s1", "u1"));
  EXPECT_TRUE(intents().empty());
  EXPECT_EQ(manager().unseen_session_count(), 1u);

  manager().mark_viewed("t1");
  EXPECT_EQ(manager().get_state("t1"), AgentState::Idle);
  auto cleared = intents();
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0].kind, LifecycleSignalKind::Cleared);
  EXPECT_EQ(manager().unseen_session_count(), 0u);
}

TEST_F(AgentManagerFlows, VisibleTerminalIsAcknowledgedAtOnce) {
  reg("t1");
  manager().set_terminal_visible("t1", true);
  manager().handle_hook_with_context("t1", HookEvent::UserPromptSubmit, ctx("s1", "u1"));
  manager().handle_hook_with_context("t1", HookEvent::Stop, ctx("s1", "u1"));
  EXPECT_EQ(manager().get_state("t1"), AgentState::Idle);
  EXPECT_FALSE(manager().lifecycle_for_terminal("t1").unseen);
}

TEST_F(AgentManagerFlows, PermissionWaitsThenToolActivityResumes) {
  reg("t1");
  manager().handle_hook_with_context("t1", HookEvent::UserPromptSubmit, ctx("s1", "u1"));
  clear_channels();
  HookNotificationContext ask;
  ask.tool_name = "Bash";
  manager().handle_hook_with_context("t1", HookEvent::PermissionRequest, ctx("s1", "u1", ask));
  EXPECT_EQ(manager().get_state("t1"), AgentState::Permission);
  auto waiting = intents();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].kind, LifecycleSignalKind::ApprovalRequired);
  EXPECT_EQ(waiting[0].body, "Approval requested for Bash.");
  EXPECT_EQ(waiting[0].sound, NotificationSound::Ping);
  EXPECT_EQ(manager().lifecycle_for_terminal("t1").phase, 2);

  // Asking again while waiting refreshes the record without a transition.
  manager().handle_hook_with_context("t1", HookEvent::PermissionRequest, ctx("s1", "u1", ask));
  EXPECT_TRUE(intents().empty());

  manager().handle_hook_with_context("t1", HookEvent::ToolActivity, ctx("s1", "u1"));
  EXPECT_EQ(manager().get_state("t1"), AgentState::Working);
  auto resumed = intents();
  ASSERT_EQ(resumed.size(), 1u);
  EXPECT_EQ(resumed[0].kind, LifecycleSignalKind::Resumed);
  EXPECT_EQ(manager().lifecycle_for_terminal("t1").phase, 1);
  EXPECT_GE(ticks(), 1u);

  // Working already: no further transition.
  manager().handle_hook_with_context("t1", HookEvent::ToolActivity, ctx("s1", "u1"));
  EXPECT_TRUE(intents().empty());
}

TEST_F(AgentManagerFlows, QuestionsMakeAUserInputIntent) {
  reg("t1");
  HookNotificationContext ask;
  ask.user_input_request = NotificationUserInputRequest{"r", {}};
  manager().handle_hook_with_context("t1", HookEvent::UserInputRequested, ctx("s1", std::nullopt, ask));
  auto got = intents();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, LifecycleSignalKind::UserInputRequired);
  EXPECT_EQ(got[0].body, "Input requested");
  EXPECT_EQ(got[0].user_input_request, ask.user_input_request);
  EXPECT_EQ(manager().lifecycle_for_terminal("t1").attention, NotificationAttention::UserInputRequired);
}

TEST_F(AgentManagerFlows, UnregisteredTerminalsAndSessionIdentifiedChangeNothing) {
  manager().handle_hook_with_context("ghost", HookEvent::Stop, ctx());
  EXPECT_EQ(manager().coordinator_snapshot("ghost"), CoordinatorSnapshot{});
  reg("t1");
  clear_channels();
  manager().handle_hook_with_context("t1", HookEvent::SessionIdentified, ctx("s1"));
  EXPECT_EQ(manager().coordinator_snapshot("t1"), CoordinatorSnapshot{});
  EXPECT_EQ(ticks(), 0u);
}

TEST_F(AgentManagerFlows, EventIdsAreRememberedForSixHundredSeconds) {
  EXPECT_TRUE(manager().should_process_event_id(std::nullopt));
  EXPECT_TRUE(manager().should_process_event_id(std::nullopt));
  EXPECT_TRUE(manager().should_process_event_id(std::string("k")));
  advance(seconds(600));
  EXPECT_FALSE(manager().should_process_event_id(std::string("k")));
  advance(seconds(1));
  EXPECT_TRUE(manager().should_process_event_id(std::string("k")));
}

TEST_F(AgentManagerFlows, EventIdMemoryIsBounded) {
  for (size_t i = 0; i < kMaxHookEventIds + 10; ++i) manager().should_process_event_id("k" + std::to_string(i));
  EXPECT_TRUE(manager().should_process_event_id(std::string("k0")));  // the oldest were forgotten
  EXPECT_FALSE(manager().should_process_event_id("k" + std::to_string(kMaxHookEventIds + 9)));
}

TEST_F(AgentManagerFlows, WorktreeEventsReachMatchingTerminals) {
  reg("t1");
  reg("t2");
  reg("chat", "/w/app", "main", TerminalSurface::ApiChat);
  manager().set_session_id("t1", "s1");
  for (const char* t : {"t1", "t2", "chat"}) manager().handle_hook_with_context(t, HookEvent::UserPromptSubmit, ctx());
  // Only the terminal whose session matches.
  manager().handle_hook_for_worktree_with_context("/w/app/", HookEvent::PermissionRequest, ctx("s1"));
  EXPECT_EQ(manager().get_state("t1"), AgentState::Permission);
  EXPECT_EQ(manager().get_state("t2"), AgentState::Working);
  // Completions skip API chat keys.
  manager().handle_hook_for_worktree_with_context("/w/app", HookEvent::Stop, ctx());
  EXPECT_EQ(manager().get_state("t2"), AgentState::Review);
  EXPECT_EQ(manager().get_state("chat"), AgentState::Working);
}

TEST_F(AgentManagerFlows, SlashCommandSuppression) {
  reg("t1");
  manager().handle_hook_with_context("t1", HookEvent::UserPromptSubmit, ctx());
  manager().suppress_next_slash_command_lifecycle("t1");
  advance(seconds(3));
  manager().handle_hook_with_context("t1", HookEvent::UserPromptSubmit, ctx());  // ignored, suppression stays
  manager().handle_hook_with_context("t1", HookEvent::Stop, ctx());              // ignored, suppression consumed
  EXPECT_EQ(manager().get_state("t1"), AgentState::Working);
  manager().handle_hook_with_context("t1", HookEvent::Stop, ctx());
  EXPECT_EQ(manager().get_state("t1"), AgentState::Review);

  // Older than five seconds: no longer suppressed.
  reg("t2");
  manager().handle_hook_with_context("t2", HookEvent::UserPromptSubmit, ctx());
  manager().suppress_next_slash_command_lifecycle("t2");
  advance(seconds(6));
  manager().handle_hook_with_context("t2", HookEvent::Stop, ctx());
  EXPECT_EQ(manager().get_state("t2"), AgentState::Review);
}

TEST_F(AgentManagerFlows, WorktreeStopWithSuppressionDropsTheWholeEvent) {
  reg("t1");
  reg("t2");
  for (const char* t : {"t1", "t2"}) manager().handle_hook_with_context(t, HookEvent::UserPromptSubmit, ctx());
  manager().suppress_next_slash_command_lifecycle("t1");
  manager().handle_hook_for_worktree_with_context("/w/app", HookEvent::Stop, ctx());
  EXPECT_EQ(manager().get_state("t1"), AgentState::Working);
  EXPECT_EQ(manager().get_state("t2"), AgentState::Working);
  // The suppression was consumed; with a turn id the event reaches both.
  manager().handle_hook_for_worktree_with_context("/w/app", HookEvent::Stop, ctx(std::nullopt, "u1"));
  EXPECT_EQ(manager().get_state("t1"), AgentState::Review);
  EXPECT_EQ(manager().get_state("t2"), AgentState::Review);
}

TEST_F(AgentManagerFlows, OutcomesReportedByTheApplication) {
  reg("t1");
  manager().handle_hook_with_context("t1", HookEvent::UserPromptSubmit, ctx("s1", "u1"));
  clear_channels();
  EXPECT_TRUE(manager().record_terminal_outcome("t1", TerminalOutcome::Completed));
  EXPECT_EQ(manager().get_state("t1"), AgentState::Review);
  EXPECT_TRUE(intents().empty());  // no notification for outcomes reported this way
  EXPECT_FALSE(manager().record_terminal_outcome("t1", TerminalOutcome::Completed));

  // A terminal the coordinator never bound falls back to the legacy record.
  reg("t2");
  EXPECT_FALSE(manager().record_terminal_outcome("t2", TerminalOutcome::Interrupted));  // idle: nothing to clear
}

TEST_F(AgentManagerFlows, UserCancelClearsAndWithdrawsNotifications) {
  reg("t1");
  manager().handle_hook_with_context("t1", HookEvent::UserPromptSubmit, ctx("s1", "u1"));
  manager().handle_hook_with_context("t1", HookEvent::Stop, ctx("s1", "u1"));
  clear_channels();
  manager().handle_user_cancel("t1");  // the coordinator drops it (settled), the intent is still sent
  auto got = intents();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, LifecycleSignalKind::Cleared);
  EXPECT_EQ(got[0].turn_id, "u1");
  EXPECT_FALSE(manager().lifecycle_for_terminal("t1").unseen);
}

TEST_F(AgentManagerFlows, ProcessExitSettlesOnlyLiveOrWaitingRuns) {
  reg("t1");
  manager().handle_hook_with_context("t1", HookEvent::PermissionRequest, ctx("s1"));
  manager().handle_terminal_process_exited("t1");
  EXPECT_EQ(manager().get_state("t1"), AgentState::Review);
  const CoordinatorSnapshot before = manager().coordinator_snapshot("t1");
  manager().handle_terminal_process_exited("t1");
  EXPECT_EQ(manager().coordinator_snapshot("t1"), before);
  EXPECT_TRUE(manager().settle_terminal_lifecycle(now()).empty());
}

TEST_F(AgentManagerFlows, SettledReviewChannelDropsPastSixteen) {
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 17; ++i) {
    std::string t = "t" + std::to_string(i);
    reg(t, "/w/" + t);
    manager().handle_hook_with_context(t, HookEvent::Stop, ctx("s"));
    EXPECT_EQ(manager().get_state(t), AgentState::Review);
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[agent] settled review event dropped (channel full): channel is full"), std::string::npos);
  EXPECT_EQ(settled().size(), 16u);
}

TEST_F(AgentManagerFlows, LocalPromptSubmit) {
  manager().handle_local_user_prompt_submit("nobody");
  EXPECT_TRUE(prompts().empty());
  reg("t1");
  manager().handle_local_user_prompt_submit("t1");
  EXPECT_EQ(prompts(), (std::vector<PromptSubmitSignal>{{"t1", std::nullopt}}));
  EXPECT_EQ(manager().coordinator_snapshot("t1").binding.run_key, RunKey::synthetic(0));
  EXPECT_EQ(manager().get_state("t1"), AgentState::Working);
}

TEST_F(AgentManagerFlows, OutputActivityAndTransientClear) {
  manager().record_terminal_output_activity("t9");
  EXPECT_EQ(manager().lifecycle_for_terminal("t9").phase, 0);
  reg("t1");
  manager().handle_hook_with_context("t1", HookEvent::UserPromptSubmit, ctx());
  EXPECT_TRUE(manager().clear_transient_status("t1"));  // the coordinator settles it abandoned
  EXPECT_EQ(manager().get_state("t1"), AgentState::Review);
}

}  // namespace
}  // namespace qz_agent
