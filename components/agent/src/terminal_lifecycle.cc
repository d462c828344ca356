// What the application reports about a terminal outside the hook stream
// (cancels, outcomes, process exits), the questions the router asks before
// routing, and the review settlement they share.

#include <fmt/ranges.h>

#include "agent/agent_state_manager.h"
#include "util/log.h"

namespace qz_agent {

CoordinatorSnapshot AgentStateManager::coordinator_snapshot(std::string_view terminal_id) {
  return coordinator_.lock()->snapshot(terminal_id);
}

std::vector<std::string> AgentStateManager::coordinator_trace(std::string_view terminal_id) {
  return coordinator_.lock()->trace(terminal_id);
}

bool AgentStateManager::has_live_unsettled_root_run(std::string_view terminal_id) {
  const CoordinatorSnapshot snapshot = coordinator_snapshot(terminal_id);
  return snapshot.binding.bound() && !snapshot.binding.settled;
}

bool AgentStateManager::has_pending_terminal_lifecycle() { return coordinator_.lock()->has_pending_run(); }

bool AgentStateManager::has_finalized_root_run(std::string_view terminal_id) {
  return finalized_root_runs_.lock()->contains(terminal_id);
}

std::optional<std::string> AgentStateManager::active_root_turn_id(std::string_view terminal_id) {
  auto map = root_turn_ids_.lock();
  auto it = map->find(terminal_id);
  if (it == map->end()) return std::nullopt;
  return it->second;
}

TerminalLifecycle AgentStateManager::lifecycle_for_terminal(std::string_view terminal_id) {
  {
    auto map = terminal_lifecycles_.lock();
    if (auto it = map->find(terminal_id); it != map->end()) return it->second;
  }
  return TerminalLifecycle::make_default(clock_());
}

void AgentStateManager::clear_active_root_context(std::string_view terminal_id) {
  auto turns = root_turn_ids_.lock();
  auto sessions = root_session_ids_.lock();
  if (auto it = turns->find(terminal_id); it != turns->end()) turns->erase(it);
  if (auto it = sessions->find(terminal_id); it != sessions->end()) sessions->erase(it);
}

void AgentStateManager::clear_user_cancel_guard(std::string_view terminal_id) {
  coordinator_.lock()->clear_user_cancelled(terminal_id);
}

AgentState AgentStateManager::get_state(std::string_view terminal_id) {
  const CoordinatorSnapshot snapshot = coordinator_snapshot(terminal_id);
  if (snapshot.binding.bound() || snapshot.state != AgentState::Idle) return snapshot.state;
  const TerminalLifecycle record = lifecycle_for_terminal(terminal_id);
  if (record.phase == 1) return AgentState::Working;
  if (record.phase == 2) return AgentState::Permission;
  if (record.attention) return is_action_attention(*record.attention) ? AgentState::Permission : AgentState::Review;
  return record.unseen ? AgentState::Review : AgentState::Idle;
}

std::optional<LifecycleTransition> AgentStateManager::apply_review_settlement_from_coordinator(
    std::string_view terminal_id, const HookContext& context, Instant at, bool mark_unseen) {
  const CoordinatorSnapshot snapshot = coordinator_snapshot(terminal_id);
  if (snapshot.state != AgentState::Review) return std::nullopt;

  const std::optional<std::string> worktree = worktree_for_terminal(terminal_id);
  const std::optional<std::string> turn = snapshot.binding.turn_id;
  const bool visible = is_terminal_visible(terminal_id);
  {
    auto map = terminal_lifecycles_.lock();
    auto [it, inserted] = map->try_emplace(std::string(terminal_id), TerminalLifecycle::make_default(at));
    TerminalLifecycle& record = it->second;
    record.session_id.reset();
    record.state_changed_at = at;
    record.phase = 0;
    const bool unseen = mark_unseen && !visible;
    record.unseen = unseen;
    record.attention = unseen ? std::optional(NotificationAttention::Completion) : std::nullopt;
  }
  if (turn) finalized_root_runs_.lock()->insert_or_assign(std::string(terminal_id), *turn);

  bool tracing = false;
  std::vector<std::string> trace;
  {
    auto coordinator = coordinator_.lock();
    tracing = coordinator->trace_enabled();
    if (tracing) trace = coordinator->trace(terminal_id);
  }
  if (tracing && !trace.empty() && util::log::enabled(util::log::Level::Info)) {
    QZ_LOG_TARGET(util::log::Level::Info, "qz_agent", "[agent] lifecycle trace {}:\n{}", terminal_id,
                  fmt::join(trace, "\n"));
  }
  // The user is looking at it: the review is acknowledged at once.
  if (mark_unseen && visible) coordinator_.lock()->apply(AttentionAcknowledgedInput{std::string(terminal_id), at});

  clear_active_root_context(terminal_id);
  if (worktree) send_settled_review(*worktree);
  request_notifications_save();

  LifecycleTransition transition =
      lifecycle_transition_with_turn(terminal_id, LifecycleTransitionKind::SettledReview, turn);
  transition.notification = context.notification;
  return transition;
}

void AgentStateManager::reset_legacy_record(std::string_view terminal_id, Instant now) {
  terminal_lifecycles_.lock()->insert_or_assign(std::string(terminal_id), TerminalLifecycle::make_default(now));
}

void AgentStateManager::handle_user_cancel(std::string_view terminal_id) {
  if (!is_registered(terminal_id)) return;
  const NotificationSnapshot before = get_notification_snapshot(terminal_id);
  const CoordinatorSnapshot snapshot = coordinator_snapshot(terminal_id);
  std::optional<std::string> turn = snapshot.binding.turn_id ? snapshot.binding.turn_id : active_root_turn_id(terminal_id);
  clear_active_root_context(terminal_id);
  const Instant now = clock_();
  LifecycleCoordinatorOutput out = coordinator_.lock()->apply(UserCancelledInput{std::string(terminal_id), now});
  reset_legacy_record(terminal_id, now);
  request_notifications_save();
  if (out.notification == LifecycleNotificationKind::StateCleared || before.state != AgentState::Idle) {
    // Withdraws the terminal's delivered notifications.
    enqueue_notification_signal(lifecycle_notification_.first,
                                terminal_intent(terminal_id, worktree_for_terminal(terminal_id), std::move(turn),
                                                LifecycleSignalKind::Cleared));
  }
  signal_state_change();
}

bool AgentStateManager::record_terminal_outcome(std::string_view terminal_id, TerminalOutcome outcome) {
  const CoordinatorSnapshot snapshot = coordinator_snapshot(terminal_id);
  if (!snapshot.binding.bound() && snapshot.state == AgentState::Idle) {
    return clear_legacy_transient_to_idle(
        terminal_id, outcome == TerminalOutcome::Interrupted || outcome == TerminalOutcome::Teardown);
  }
  std::optional<std::string> turn = snapshot.binding.turn_id ? snapshot.binding.turn_id : active_root_turn_id(terminal_id);
  const Instant now = clock_();
  LifecycleCoordinatorOutput out;
  {
    auto coordinator = coordinator_.lock();
    out = coordinator->apply_terminal_outcome(terminal_id, outcome, now);
    if (coordinator->trace_enabled()) {
      coordinator->record_trace(std::string(terminal_id),
                                fmt::format("input=TerminalOutcome terminal={} outcome={}", terminal_id,
                                            outcome_name(outcome)),
                                out);
    }
  }
  if (out.status != LifecycleCoordinatorInputStatus::Applied) return false;
  if (out.transition == LifecycleTransitionKind::SettledReview) {
    if (!apply_review_settlement_from_coordinator(terminal_id, HookContext{}, now, false)) return false;
    signal_state_change();
    return true;
  }
  if (out.transition == LifecycleTransitionKind::ClearedToIdle) {
    reset_legacy_record(terminal_id, now);
    clear_active_root_context(terminal_id);
    request_notifications_save();
    dispatch_lifecycle_transition(
        lifecycle_transition_with_turn(terminal_id, LifecycleTransitionKind::ClearedToIdle, std::move(turn)));
    signal_state_change();
    return true;
  }
  return false;
}

void AgentStateManager::handle_terminal_process_exited(std::string_view terminal_id) {
  if (!is_registered(terminal_id)) return;
  const CoordinatorSnapshot snapshot = coordinator_snapshot(terminal_id);
  if (!snapshot.binding.bound()) return;
  if (snapshot.binding.settled && snapshot.state != AgentState::Permission) return;
  const Instant now = clock_();
  LifecycleCoordinatorOutput out =
      coordinator_.lock()->apply(ProviderProcessExitedInput{std::string(terminal_id), *snapshot.binding.provider, now});
  if (out.status == LifecycleCoordinatorInputStatus::Applied &&
      out.transition == LifecycleTransitionKind::SettledReview &&
      apply_review_settlement_from_coordinator(terminal_id, HookContext{}, now, false)) {
    signal_state_change();
  }
}

std::vector<LifecycleTransition> AgentStateManager::settle_terminal_lifecycle(Instant at) {
  std::vector<LifecycleTransition> transitions;
  for (;;) {
    LifecycleCoordinatorOutput out = coordinator_.lock()->apply(SettleTickInput{at});
    if (out.status != LifecycleCoordinatorInputStatus::Applied || !out.terminal_id ||
        out.transition != LifecycleTransitionKind::SettledReview) {
      break;
    }
    if (auto x = apply_review_settlement_from_coordinator(*out.terminal_id, HookContext{}, at, false)) {
      transitions.push_back(std::move(*x));
    }
  }
  if (!transitions.empty()) signal_state_change();
  return transitions;
}

}  // namespace qz_agent
