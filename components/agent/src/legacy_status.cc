// The legacy per-terminal status record: prompts, waiting for the user,
// terminal output and clearing; and turning lifecycle transitions into
// notification requests for the application.

#include "agent/agent_state_manager.h"
#include "agent/notification_text.h"

namespace qz_agent {

void AgentStateManager::handle_state_event(const std::vector<std::string>& terminal_ids, HookEvent event,
                                           const HookContext& context) {
  std::optional<NotificationAttention> attention;
  switch (event) {
    case HookEvent::UserPromptSubmit: break;
    case HookEvent::PermissionRequest: attention = NotificationAttention::ApprovalRequired; break;
    case HookEvent::UserInputRequested: attention = NotificationAttention::UserInputRequired; break;
    case HookEvent::PlanModePrompt: attention = NotificationAttention::PlanModePrompt; break;
    default: return;
  }
  const bool prompt = event == HookEvent::UserPromptSubmit;

  if (!prompt) {
    if (context.session_id) {
      auto sessions = root_session_ids_.lock();
      for (const std::string& t : terminal_ids) sessions->try_emplace(t, *context.session_id);
    }
  } else {
    auto turns = root_turn_ids_.lock();
    auto sessions = root_session_ids_.lock();
    for (const std::string& t : terminal_ids) {
      if (!context.turn_id) {
        turns->erase(t);
        if (context.session_id) sessions->insert_or_assign(t, *context.session_id);
      } else {
        turns->insert_or_assign(t, *context.turn_id);
        if (context.session_id) sessions->insert_or_assign(t, *context.session_id);
      }
    }
  }

  if (prompt) {
    {
      auto counts = prompt_counts_.lock();
      for (const std::string& t : terminal_ids) ++(*counts)[t];
    }
    for (const std::string& t : terminal_ids) {
      send_prompt_submit(
          PromptSubmitSignal{t, context.notification ? context.notification->message_excerpt : std::nullopt});
    }
  }

  const Instant now = clock_();
  std::vector<std::string> newly_waiting;
  for (const std::string& t : terminal_ids) {
    auto map = terminal_lifecycles_.lock();
    auto [it, inserted] = map->try_emplace(t, TerminalLifecycle::make_default(now));
    TerminalLifecycle& record = it->second;
    const uint8_t old_phase = record.phase;
    record.state_changed_at = now;
    record.unseen = false;
    record.attention = attention;
    if (prompt) {
      record.phase = 1;
      record.session_id = context.session_id;
    } else {
      record.phase = 2;
      if (old_phase != 2) newly_waiting.push_back(t);
    }
  }
  request_notifications_save();

  if (prompt) {
    for (const std::string& t : terminal_ids) {
      dispatch_lifecycle_transition(
          lifecycle_transition_with_turn(t, LifecycleTransitionKind::TurnStarted, active_root_turn_id(t)));
    }
  }
  for (const std::string& t : newly_waiting) {
    LifecycleTransition x = lifecycle_transition_with_turn(t, LifecycleTransitionKind::InputRequired, active_root_turn_id(t));
    x.notification = context.notification;
    dispatch_lifecycle_transition(x);
  }
  signal_state_change();
}

void AgentStateManager::handle_local_user_prompt_submit(std::string_view terminal_id) {
  if (!is_registered(terminal_id)) return;
  clear_user_cancel_guard(terminal_id);
  handle_hook_for_terminals({std::string(terminal_id)}, std::nullopt, HookEvent::UserPromptSubmit, HookContext{}, false);
}

void AgentStateManager::record_terminal_output_activity(std::string_view terminal_id) {
  const Instant now = clock_();
  coordinator_.lock()->apply(PtyOutputInput{std::string(terminal_id), now});
  terminal_lifecycles_.lock()->try_emplace(std::string(terminal_id), TerminalLifecycle::make_default(now));
}

bool AgentStateManager::clear_transient_status(std::string_view terminal_id) {
  if (record_terminal_outcome(terminal_id, TerminalOutcome::Abandoned)) return true;
  return clear_legacy_transient_to_idle(terminal_id, false);
}

bool AgentStateManager::clear_legacy_transient_to_idle(std::string_view terminal_id, bool notify) {
  const std::optional<std::string> worktree = worktree_for_terminal(terminal_id);
  std::optional<std::string> turn = active_root_turn_id(terminal_id);
  {
    auto map = terminal_lifecycles_.lock();
    auto it = map->find(terminal_id);
    if (it == map->end() || (it->second.phase != 1 && it->second.phase != 2)) return false;
    it->second = TerminalLifecycle::make_default(clock_());
  }
  clear_active_root_context(terminal_id);
  request_notifications_save();
  if (notify) {
    enqueue_notification_signal(lifecycle_notification_.first,
                                terminal_intent(terminal_id, worktree, std::move(turn), LifecycleSignalKind::Cleared));
  }
  signal_state_change();
  return true;
}

LifecycleTransition AgentStateManager::lifecycle_transition_with_turn(std::string_view terminal_id,
                                                                      LifecycleTransitionKind kind,
                                                                      std::optional<std::string> turn_id) {
  return LifecycleTransition{std::string(terminal_id), worktree_for_terminal(terminal_id), std::move(turn_id),
                             std::nullopt, kind};
}

LifecycleNotificationSignalIntent AgentStateManager::terminal_intent(std::string_view terminal_id,
                                                                     std::optional<std::string> worktree,
                                                                     std::optional<std::string> turn_id,
                                                                     LifecycleSignalKind kind) {
  const TerminalMetadata metadata = terminal_metadata(terminal_id);
  LifecycleNotificationSignalIntent intent;
  intent.branch = metadata.branch;
  intent.worktree_path = std::move(worktree);
  intent.terminal_id = std::string(terminal_id);
  intent.workspace_id = metadata.workspace_id;
  intent.turn_id = std::move(turn_id);
  intent.surface = metadata.surface;
  intent.kind = kind;
  return intent;
}

LifecycleNotificationSignalIntent AgentStateManager::intent_for_transition(const LifecycleTransition& transition) {
  LifecycleNotificationSignalIntent intent = terminal_intent(transition.terminal_id, transition.worktree_path,
                                                             transition.turn_id, LifecycleSignalKind::Cleared);
  const HookNotificationContext* context = transition.notification ? &*transition.notification : nullptr;
  auto with_details = [&] {
    intent.body = notification_body(context);
    if (context) intent.user_input_request = context->user_input_request;
  };
  switch (transition.kind) {
    case LifecycleTransitionKind::TurnStarted:
    case LifecycleTransitionKind::EnteredWorking:
      intent.kind = LifecycleSignalKind::Working;
      with_details();
      break;
    case LifecycleTransitionKind::RunningResumed:
      intent.kind = LifecycleSignalKind::Resumed;
      with_details();
      break;
    case LifecycleTransitionKind::Finished:
    case LifecycleTransitionKind::SettledReview:
      intent.kind = LifecycleSignalKind::Completed;
      intent.sound = notification_sounds_.lock()->task_complete;
      with_details();
      break;
    case LifecycleTransitionKind::InputRequired:
    case LifecycleTransitionKind::SettledPermission:
      intent.kind = context && context->user_input_request ? LifecycleSignalKind::UserInputRequired
                                                            : LifecycleSignalKind::ApprovalRequired;
      intent.sound = notification_sounds_.lock()->approval_needed;
      with_details();
      break;
    case LifecycleTransitionKind::Cleared:
    case LifecycleTransitionKind::ClearedToIdle:
      intent.kind = LifecycleSignalKind::Cleared;
      break;
  }
  return intent;
}

void AgentStateManager::dispatch_lifecycle_transition(const LifecycleTransition& transition) {
  enqueue_notification_signal(lifecycle_notification_.first, intent_for_transition(transition));
}

}  // namespace qz_agent
