// Names of the agent state's enumerations as they appear in logs, trace
// lines, keys and stored files.

#include "agent/lifecycle_events.h"
#include "agent/types.h"

namespace qz_agent {

bool is_action_attention(NotificationAttention attention) { return attention != NotificationAttention::Completion; }

std::string_view agent_state_name(AgentState state) {
  switch (state) {
    case AgentState::Idle: return "Idle";
    case AgentState::Working: return "Working";
    case AgentState::Review: return "Review";
    case AgentState::Permission: return "Permission";
  }
  return "";
}

std::string_view hook_event_name(HookEvent event) {
  switch (event) {
    case HookEvent::SessionIdentified: return "SessionIdentified";
    case HookEvent::UserPromptSubmit: return "UserPromptSubmit";
    case HookEvent::Stop: return "Stop";
    case HookEvent::AfterAgent: return "AfterAgent";
    case HookEvent::TurnComplete: return "TurnComplete";
    case HookEvent::ProviderExited: return "ProviderExited";
    case HookEvent::ApiTurnCompleted: return "ApiTurnCompleted";
    case HookEvent::PermissionRequest: return "PermissionRequest";
    case HookEvent::UserInputRequested: return "UserInputRequested";
    case HookEvent::PlanModePrompt: return "PlanModePrompt";
    case HookEvent::SubagentStop: return "SubagentStop";
    case HookEvent::ToolActivity: return "ToolActivity";
  }
  return "";
}

std::string_view hook_event_key_name(HookEvent event) {
  switch (event) {
    case HookEvent::SessionIdentified: return "session_identified";
    case HookEvent::UserPromptSubmit: return "start";
    case HookEvent::Stop: return "stop";
    case HookEvent::AfterAgent: return "after_agent";
    case HookEvent::TurnComplete: return "turn_complete";
    case HookEvent::ProviderExited: return "provider_exited";
    case HookEvent::ApiTurnCompleted: return "api_turn_completed";
    case HookEvent::PermissionRequest: return "permission_request";
    case HookEvent::UserInputRequested: return "user_input_requested";
    case HookEvent::PlanModePrompt: return "plan_mode_prompt";
    case HookEvent::SubagentStop: return "subagent_stop";
    case HookEvent::ToolActivity: return "tool_activity";
  }
  return "";
}

std::string_view attention_name(NotificationAttention attention) {
  switch (attention) {
    case NotificationAttention::Completion: return "Completion";
    case NotificationAttention::ApprovalRequired: return "ApprovalRequired";
    case NotificationAttention::UserInputRequired: return "UserInputRequired";
    case NotificationAttention::PlanModePrompt: return "PlanModePrompt";
  }
  return "";
}

std::optional<NotificationAttention> attention_from_name(std::string_view name) {
  for (auto a : {NotificationAttention::Completion, NotificationAttention::ApprovalRequired,
                 NotificationAttention::UserInputRequired, NotificationAttention::PlanModePrompt}) {
    if (attention_name(a) == name) return a;
  }
  return std::nullopt;
}

std::string_view notification_sound_setting_name(NotificationSound sound) {
  static constexpr std::string_view kNames[] = {"default", "basso", "blow", "bottle", "frog",
                                                "funk",    "glass", "hero", "morse",  "ping",
                                                "pop",     "purr",  "sosumi", "submarine", "tink"};
  return kNames[static_cast<size_t>(sound)];
}

std::string_view event_kind_name(ProviderLifecycleEventKind kind) {
  switch (kind) {
    case ProviderLifecycleEventKind::RunStarted: return "RunStarted";
    case ProviderLifecycleEventKind::Heartbeat: return "Heartbeat";
    case ProviderLifecycleEventKind::NeedsUserInput: return "NeedsUserInput";
    case ProviderLifecycleEventKind::CompletedTrusted: return "CompletedTrusted";
    case ProviderLifecycleEventKind::Aborted: return "Aborted";
    case ProviderLifecycleEventKind::ProviderExited: return "ProviderExited";
  }
  return "";
}

std::string_view scope_name(ProviderLifecycleScope scope) {
  switch (scope) {
    case ProviderLifecycleScope::Root: return "Root";
    case ProviderLifecycleScope::Child: return "Child";
    case ProviderLifecycleScope::Unknown: return "Unknown";
  }
  return "";
}

std::string_view input_status_name(LifecycleCoordinatorInputStatus status) {
  switch (status) {
    case LifecycleCoordinatorInputStatus::Applied: return "Applied";
    case LifecycleCoordinatorInputStatus::Ignored: return "Ignored";
    case LifecycleCoordinatorInputStatus::RejectedConflictingBinding: return "RejectedConflictingBinding";
    case LifecycleCoordinatorInputStatus::DroppedDuplicateEvent: return "DroppedDuplicateEvent";
  }
  return "";
}

std::string_view notification_kind_name(LifecycleNotificationKind kind) {
  switch (kind) {
    case LifecycleNotificationKind::TrustedCompletion: return "TrustedCompletion";
    case LifecycleNotificationKind::NeedsUserInput: return "NeedsUserInput";
    case LifecycleNotificationKind::StateCleared: return "StateCleared";
  }
  return "";
}

std::string_view transition_kind_name(LifecycleTransitionKind kind) {
  switch (kind) {
    case LifecycleTransitionKind::TurnStarted: return "TurnStarted";
    case LifecycleTransitionKind::Finished: return "Finished";
    case LifecycleTransitionKind::InputRequired: return "InputRequired";
    case LifecycleTransitionKind::Cleared: return "Cleared";
    case LifecycleTransitionKind::RunningResumed: return "RunningResumed";
    case LifecycleTransitionKind::EnteredWorking: return "EnteredWorking";
    case LifecycleTransitionKind::SettledReview: return "SettledReview";
    case LifecycleTransitionKind::SettledPermission: return "SettledPermission";
    case LifecycleTransitionKind::ClearedToIdle: return "ClearedToIdle";
  }
  return "";
}

}  // namespace qz_agent
