#include "agent/lifecycle_coordinator.h"

#include <gtest/gtest.h>

namespace qz_agent {
namespace {

using Kind = ProviderLifecycleEventKind;
using Scope = ProviderLifecycleScope;
using Status = LifecycleCoordinatorInputStatus;
using Transition = LifecycleTransitionKind;
using Note = LifecycleNotificationKind;
using Signal = LifecycleSignal;
using std::chrono::seconds;

const Instant t0 = Instant{} + std::chrono::hours(1);

ProviderLifecycleEvent event(Kind kind, Scope scope = Scope::Root, std::optional<std::string> turn = std::nullopt,
                             Instant at = t0) {
  ProviderLifecycleEvent e;
  e.terminal_id = "t1";
  e.provider = "legacy";
  e.turn_id = std::move(turn);
  e.at = at;
  e.scope = scope;
  e.kind = kind;
  return e;
}

// The decision table itself, row by row.
TEST(AgentLifecycleDecision, NextLifecycleTable) {
  struct Case {
    const char* name;
    LifecycleRunState run;
    Signal signal;
    Scope scope;
    std::optional<RunKey> key;
    LifecycleDecision expected;
  };
  const auto review = AgentState::Review;
  const auto turn_a = RunKey::turn("a");
  const auto turn_b = RunKey::turn("b");
  const Case cases[] = {
      {"child outcome dropped", {turn_a, false, AgentState::Working}, Signal::of(TerminalOutcome::Completed),
       Scope::Child, turn_a, {false, DecisionStatus::DroppedChildScope, AgentState::Working, {}, {}}},
      {"unknown-scope question dropped", {turn_a, false, AgentState::Working}, Signal::of(Signal::Kind::NeedsUserInput),
       Scope::Unknown, {}, {false, DecisionStatus::DroppedChildScope, AgentState::Working, {}, {}}},
      {"settled completion of same run", {turn_a, true, review}, Signal::of(TerminalOutcome::Completed), Scope::Root,
       turn_a, {false, DecisionStatus::DroppedSettledRun, review, {}, {}}},
      {"settled completion without keys", {{}, true, review}, Signal::of(TerminalOutcome::Completed), Scope::Root, {},
       {false, DecisionStatus::DroppedSettledRun, review, {}, {}}},
      {"settled completion of another run", {turn_a, true, review}, Signal::of(TerminalOutcome::Completed),
       Scope::Root, turn_b, {true, DecisionStatus::Applied, review, Note::TrustedCompletion, Transition::SettledReview}},
      {"interrupt while waiting applies", {turn_a, true, AgentState::Permission},
       Signal::of(TerminalOutcome::Interrupted), Scope::Root, turn_a,
       {true, DecisionStatus::Applied, AgentState::Idle, Note::StateCleared, Transition::ClearedToIdle}},
      {"completion while waiting dropped", {turn_a, true, AgentState::Permission},
       Signal::of(TerminalOutcome::Completed), Scope::Root, turn_a,
       {false, DecisionStatus::DroppedSettledRun, AgentState::Permission, {}, {}}},
      {"root start", {{}, false, AgentState::Idle}, Signal::of(Signal::Kind::RunStarted), Scope::Root, {},
       {false, DecisionStatus::Applied, AgentState::Working, {}, Transition::EnteredWorking}},
      {"child start is a heartbeat", {turn_a, false, AgentState::Working}, Signal::of(Signal::Kind::RunStarted),
       Scope::Child, {}, {false, DecisionStatus::Ignored, AgentState::Working, {}, {}}},
      {"question", {turn_a, false, AgentState::Working}, Signal::of(Signal::Kind::NeedsUserInput), Scope::Root, {},
       {true, DecisionStatus::Applied, AgentState::Permission, Note::NeedsUserInput, Transition::SettledPermission}},
      {"errored", {turn_a, false, AgentState::Working}, Signal::of(TerminalOutcome::Errored), Scope::Root, {},
       {true, DecisionStatus::Applied, review, {}, Transition::SettledReview}},
      {"cancelled", {turn_a, false, AgentState::Working}, Signal::of(TerminalOutcome::Cancelled), Scope::Root, {},
       {true, DecisionStatus::Applied, review, {}, Transition::SettledReview}},
      {"abandoned", {turn_a, false, AgentState::Working}, Signal::of(TerminalOutcome::Abandoned), Scope::Root, {},
       {true, DecisionStatus::Applied, review, {}, Transition::SettledReview}},
      {"transport lost", {turn_a, false, AgentState::Working}, Signal::of(TerminalOutcome::TransportLost),
       Scope::Root, {}, {true, DecisionStatus::Applied, review, {}, Transition::SettledReview}},
      {"teardown", {turn_a, false, AgentState::Working}, Signal::of(TerminalOutcome::Teardown), Scope::Root, {},
       {true, DecisionStatus::Applied, AgentState::Idle, Note::StateCleared, Transition::ClearedToIdle}},
  };
  for (const Case& c : cases) {
    LifecycleEnvelope envelope{c.signal, c.scope, c.key, t0, std::nullopt};
    EXPECT_EQ(next_lifecycle(c.run, envelope), c.expected) << c.name;
  }
}

class AgentLifecycleCoordinatorTest : public ::testing::Test {
 protected:
  LifecycleCoordinatorOutput apply(const LifecycleCoordinatorInput& input) { return coordinator.apply(input); }
  AgentState state() { return coordinator.snapshot("t1").state; }
  LifecycleCoordinator coordinator{true};
};

TEST_F(AgentLifecycleCoordinatorTest, RunFromStartToReviewAndAcknowledged) {
  auto started = apply(event(Kind::RunStarted, Scope::Root, "u1"));
  EXPECT_EQ(started.status, Status::Applied);
  EXPECT_EQ(started.transition, Transition::EnteredWorking);
  EXPECT_EQ(state(), AgentState::Working);

  auto heartbeat = apply(event(Kind::Heartbeat, Scope::Root, "u1", t0 + seconds(1)));
  EXPECT_EQ(heartbeat.status, Status::Applied);
  EXPECT_EQ(heartbeat.transition, std::nullopt);

  auto done = event(Kind::CompletedTrusted, Scope::Root, "u1", t0 + seconds(2));
  done.notification_body = "All done";
  auto settled = apply(done);
  EXPECT_EQ(settled.status, Status::Applied);
  EXPECT_EQ(settled.transition, Transition::SettledReview);
  EXPECT_EQ(settled.notification, Note::TrustedCompletion);
  EXPECT_EQ(coordinator.snapshot("t1").notification_body, "All done");
  EXPECT_EQ(state(), AgentState::Review);

  // A repeated completion of the same run is dropped, never re-notified.
  auto again = apply(event(Kind::CompletedTrusted, Scope::Root, "u1", t0 + seconds(3)));
  EXPECT_EQ(again.status, Status::Ignored);
  EXPECT_EQ(again.notification, std::nullopt);

  auto seen = apply(AttentionAcknowledgedInput{"t1", t0 + seconds(4)});
  EXPECT_EQ(seen.status, Status::Applied);
  EXPECT_EQ(seen.transition, Transition::ClearedToIdle);
  EXPECT_EQ(seen.notification, Note::StateCleared);
  EXPECT_EQ(coordinator.snapshot("t1").binding, LifecycleBindingSnapshot{});
  EXPECT_EQ(state(), AgentState::Idle);
}

TEST_F(AgentLifecycleCoordinatorTest, CompletionWithoutStartBindsOnTheSpot) {
  auto out = apply(event(Kind::CompletedTrusted));
  EXPECT_EQ(out.status, Status::Applied);
  EXPECT_EQ(out.transition, Transition::SettledReview);
  EXPECT_EQ(coordinator.snapshot("t1").binding.provider, "legacy");
  // Aborted does not bind an unbound terminal.
  ProviderLifecycleEvent aborted = event(Kind::Aborted);
  aborted.terminal_id = "t2";
  EXPECT_EQ(apply(aborted).status, Status::Ignored);
  EXPECT_EQ(coordinator.snapshot("t2"), CoordinatorSnapshot{});
}

TEST_F(AgentLifecycleCoordinatorTest, TerminalOutcomesOnSettledRuns) {
  apply(event(Kind::RunStarted, Scope::Root, "u1"));
  apply(event(Kind::CompletedTrusted, Scope::Root, "u1"));
  auto dup = coordinator.apply_terminal_outcome("t1", TerminalOutcome::Completed, t0 + seconds(1));
  EXPECT_EQ(dup.status, Status::DroppedDuplicateEvent);
  EXPECT_EQ(dup.decision, DecisionStatus::DroppedSettledRun);

  ProviderLifecycleEvent question = event(Kind::NeedsUserInput, Scope::Root, "u2");
  question.terminal_id = "t2";
  EXPECT_EQ(apply(question).transition, Transition::SettledPermission);
  auto cleared = coordinator.apply_terminal_outcome("t2", TerminalOutcome::Interrupted, t0 + seconds(1));
  EXPECT_EQ(cleared.status, Status::Applied);
  EXPECT_EQ(cleared.transition, Transition::ClearedToIdle);
  EXPECT_EQ(coordinator.snapshot("t2").state, AgentState::Idle);
}

TEST_F(AgentLifecycleCoordinatorTest, SyntheticRunKeysShareOneCounter) {
  apply(event(Kind::RunStarted));
  EXPECT_EQ(coordinator.snapshot("t1").binding.run_key, RunKey::synthetic(0));
  ProviderLifecycleEvent other = event(Kind::RunStarted);
  other.terminal_id = "t2";
  apply(other);
  EXPECT_EQ(coordinator.snapshot("t2").binding.run_key, RunKey::synthetic(1));
}

TEST_F(AgentLifecycleCoordinatorTest, ChildScopesNeverSettleTheRootRun) {
  apply(event(Kind::RunStarted, Scope::Root, "u1"));
  auto child_stop = apply(event(Kind::CompletedTrusted, Scope::Child, "u9", t0 + seconds(5)));
  EXPECT_EQ(child_stop.status, Status::DroppedDuplicateEvent);
  EXPECT_EQ(child_stop.decision, DecisionStatus::DroppedChildScope);
  EXPECT_EQ(state(), AgentState::Working);

  auto child_start = apply(event(Kind::RunStarted, Scope::Child, std::nullopt, t0 + seconds(6)));
  EXPECT_EQ(child_start.status, Status::Applied);  // a heartbeat of the live run
  EXPECT_EQ(child_start.transition, std::nullopt);
}

TEST_F(AgentLifecycleCoordinatorTest, ChildSessionsAreCountedUpToThirtyTwo) {
  ProviderLifecycleEvent start = event(Kind::RunStarted, Scope::Root, "u1");
  start.session_id = "root";
  apply(start);
  for (int i = 0; i < 33; ++i) {
    ProviderLifecycleEvent beat = event(Kind::Heartbeat, Scope::Child);
    beat.session_id = "child-" + std::to_string(i);
    auto out = apply(beat);
    EXPECT_EQ(out.status, Status::Applied);
    EXPECT_EQ(out.snapshot_changed, i < 32) << i;
  }
  EXPECT_EQ(coordinator.snapshot("t1").child_session_count, 32u);
}

TEST_F(AgentLifecycleCoordinatorTest, EventIdsAreDuplicatesForSixHundredSeconds) {
  ProviderLifecycleEvent e = event(Kind::RunStarted, Scope::Root, "u1");
  e.event_id = "e1";
  EXPECT_EQ(apply(e).status, Status::Applied);
  e.at = t0 + seconds(600);
  EXPECT_EQ(apply(e).status, Status::DroppedDuplicateEvent);
  e.at = t0 + seconds(601);
  EXPECT_EQ(apply(e).status, Status::Applied);
}

TEST_F(AgentLifecycleCoordinatorTest, UserCancelGuardsTheTerminal) {
  ProviderLifecycleEvent start = event(Kind::RunStarted, Scope::Root, "u1");
  start.session_id = "s1";
  apply(start);
  auto cancel = apply(UserCancelledInput{"t1", t0 + seconds(1)});
  EXPECT_EQ(cancel.transition, Transition::ClearedToIdle);
  EXPECT_EQ(state(), AgentState::Idle);

  EXPECT_EQ(apply(event(Kind::Heartbeat, Scope::Root, "u1", t0 + seconds(2))).status, Status::Ignored);
  // The cancelled run starting again is refused and keeps the mark.
  ProviderLifecycleEvent restart = start;
  restart.at = t0 + seconds(3);
  EXPECT_EQ(apply(restart).status, Status::Ignored);
  EXPECT_EQ(apply(event(Kind::Heartbeat, Scope::Root, std::nullopt, t0 + seconds(4))).status, Status::Ignored);
  // A new turn clears the mark.
  ProviderLifecycleEvent fresh = event(Kind::RunStarted, Scope::Root, "u2", t0 + seconds(5));
  fresh.session_id = "s1";
  EXPECT_EQ(apply(fresh).status, Status::Applied);
  EXPECT_EQ(state(), AgentState::Working);
}

TEST_F(AgentLifecycleCoordinatorTest, PermissionResumesOnHeartbeat) {
  apply(event(Kind::RunStarted, Scope::Root, "u1"));
  apply(event(Kind::NeedsUserInput, Scope::Root, "u1"));
  EXPECT_EQ(state(), AgentState::Permission);
  auto resumed = apply(event(Kind::Heartbeat, Scope::Root, "u1", t0 + seconds(1)));
  EXPECT_EQ(resumed.status, Status::Applied);
  EXPECT_EQ(resumed.transition, Transition::RunningResumed);
  EXPECT_EQ(state(), AgentState::Working);
  // Conflicting ids are rejected.
  EXPECT_EQ(apply(event(Kind::Heartbeat, Scope::Root, "other", t0 + seconds(2))).status,
            Status::RejectedConflictingBinding);
}

TEST_F(AgentLifecycleCoordinatorTest, ProcessExit) {
  EXPECT_EQ(apply(ProviderProcessExitedInput{"t1", "legacy", t0}).status, Status::Ignored);
  EXPECT_TRUE(coordinator.trace("t1").empty());  // no record left behind
  apply(event(Kind::RunStarted, Scope::Root, "u1"));
  EXPECT_EQ(apply(ProviderProcessExitedInput{"t1", "codex", t0}).status, Status::RejectedConflictingBinding);
  auto exited = apply(ProviderProcessExitedInput{"t1", "legacy", t0});
  EXPECT_EQ(exited.transition, Transition::SettledReview);
  EXPECT_EQ(exited.notification, std::nullopt);
  EXPECT_EQ(apply(ProviderProcessExitedInput{"t1", "legacy", t0}).status, Status::Ignored);
}

TEST_F(AgentLifecycleCoordinatorTest, OutputActivityCreatesARecordWithoutChangingState) {
  auto out = apply(PtyOutputInput{"fresh", t0});
  EXPECT_EQ(out.status, Status::Ignored);
  CoordinatorSnapshot snap = coordinator.snapshot("fresh");
  EXPECT_EQ(snap.last_activity_at, t0);
  EXPECT_EQ(snap.state, AgentState::Idle);
  EXPECT_EQ(apply(SettleTickInput{t0}), LifecycleCoordinatorOutput{});
}

TEST_F(AgentLifecycleCoordinatorTest, TraceKeepsTheLastSixtyFourLines) {
  apply(event(Kind::RunStarted, Scope::Root, "u1"));
  std::vector<std::string> trace = coordinator.trace("t1");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0],
            "input=ProviderEvent kind=RunStarted terminal=t1 provider=legacy scope=Root run_id=None "
            "turn_id=Some(\"u1\") session_id=None event_id=None status=Applied decision=Applied "
            "transition=Some(EnteredWorking) notification=None snapshot_changed=false");
  for (int i = 0; i < 70; ++i) apply(PtyOutputInput{"t1", t0});
  trace = coordinator.trace("t1");
  EXPECT_EQ(trace.size(), kLifecycleTraceLines);
  EXPECT_EQ(trace.front(), "input=PtyOutput terminal=t1 status=Ignored transition=None notification=None "
                           "snapshot_changed=false");
}

TEST_F(AgentLifecycleCoordinatorTest, ClearTerminalAndPendingRuns) {
  EXPECT_FALSE(coordinator.has_pending_run());
  apply(event(Kind::RunStarted, Scope::Root, "u1"));
  EXPECT_TRUE(coordinator.has_pending_run());
  coordinator.clear_terminal("t1");
  EXPECT_FALSE(coordinator.has_pending_run());
  EXPECT_EQ(coordinator.snapshot("t1"), CoordinatorSnapshot{});
}

}  // namespace
}  // namespace qz_agent
