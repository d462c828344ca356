#include "settings/hook_event_aliases.h"

#include "support/text.h"

namespace qz_settings {
namespace {

constexpr std::string_view kStart[] = {
    "UserPromptSubmit", "userPromptSubmit", "user_prompt_submit", "user-prompt-submit", "user.prompt.submit",
    "Start", "BeforeAgent", "before_agent", "agent-turn-start", "agent.turn.start", "agent_turn_start",
    "agent-turn-started", "agent.turn.started", "turn-started", "turn.started", "turn_started", "task-started",
    "task.started", "task_started", "item-started", "item.started", "item_started", "beforeSubmitPrompt",
    "before_submit_prompt", "beforeAgentResponse", "before_agent_response", "beforeResponse", "before_response",
    "beforeToolCall", "before_tool_call", "beforeLoop", "before_loop", "beforeChat", "before_chat", "beforeApply",
    "before_apply", "beforePatch", "before_patch", "beforeEdit", "before_edit", "beforeFilesearch",
    "before_filesearch", "beforeFileSearch", "before_file_search", "beforeFetchRules", "before_fetch_rules"};

constexpr std::string_view kStop[] = {
    "Stop", "on_session_end", "afterSubmitPrompt", "after_submit_prompt", "afterAgentResponse",
    "after_agent_response", "afterResponse", "after_response", "afterToolCall", "after_tool_call", "afterLoop",
    "after_loop", "afterChat", "after_chat", "afterApply", "after_apply", "afterPatch", "after_patch", "afterEdit",
    "after_edit", "afterFileSearch", "after_file_search", "afterFetchRules", "after_fetch_rules", "session_kill",
    "sessionKill", "forceStop", "force_stop"};

constexpr std::string_view kTurnComplete[] = {"TurnComplete", "turncomplete"};

constexpr std::string_view kPermissionRequest[] = {
    "PermissionRequest", "permission_request", "approval-requested", "approval.requested", "approval_requested",
    "approvalrequested", "pre_approval_request", "PreToolUse", "pre_tool_use"};

constexpr std::string_view kUserInputRequested[] = {"UserInputRequested", "user_input_requested",
                                                    "user-input-requested", "user.input.requested",
                                                    "userinputrequested"};

constexpr std::string_view kPlanModePrompt[] = {"PlanModePrompt", "plan_mode_prompt", "plan-mode-prompt",
                                                "plan.mode.prompt", "planmodeprompt"};

// Sub-agent starts are folded into SubagentStop.
constexpr std::string_view kSubagentStop[] = {"SubagentStart", "subagent_start", "subagent-start",
                                              "subagent.start", "SubagentStop",  "subagent_stop"};

constexpr std::string_view kToolActivity[] = {
    "pre_llm_call", "turn-complete", "turn.complete", "turn_complete", "turn-completed", "turn.completed",
    "turn_completed", "task-complete", "task.complete", "task_complete", "task-completed", "task.completed",
    "task_completed", "agent-turn-complete", "agent.turn.complete", "agent_turn_complete", "agent-turn-completed",
    "agent.turn.completed", "agent_turn_completed", "PostToolUse", "post_tool_use", "beforeTool", "before_tool",
    "afterTool", "after_tool", "beforeShellExecution", "before_shell_execution", "beforeShellCommand",
    "before_shell_command", "afterShellCommand", "after_shell_command", "afterShellExecution",
    "after_shell_execution", "after_tool_use", "afterToolUse", "afterAgentThought", "streamResponse",
    "stream_response", "afterContextBuild", "after_context_build", "ToolActivity", "tool_activity"};

}  // namespace

std::string_view canonical_hook_event_name(CanonicalHookEvent kind) {
  switch (kind) {
    case CanonicalHookEvent::Start: return "Start";
    case CanonicalHookEvent::Stop: return "Stop";
    case CanonicalHookEvent::TurnComplete: return "TurnComplete";
    case CanonicalHookEvent::PermissionRequest: return "PermissionRequest";
    case CanonicalHookEvent::UserInputRequested: return "UserInputRequested";
    case CanonicalHookEvent::PlanModePrompt: return "PlanModePrompt";
    case CanonicalHookEvent::SubagentStop: return "SubagentStop";
    case CanonicalHookEvent::ToolActivity: return "ToolActivity";
  }
  return {};
}

std::span<const std::string_view> hook_event_aliases(CanonicalHookEvent kind) {
  switch (kind) {
    case CanonicalHookEvent::Start: return kStart;
    case CanonicalHookEvent::Stop: return kStop;
    case CanonicalHookEvent::TurnComplete: return kTurnComplete;
    case CanonicalHookEvent::PermissionRequest: return kPermissionRequest;
    case CanonicalHookEvent::UserInputRequested: return kUserInputRequested;
    case CanonicalHookEvent::PlanModePrompt: return kPlanModePrompt;
    case CanonicalHookEvent::SubagentStop: return kSubagentStop;
    case CanonicalHookEvent::ToolActivity: return kToolActivity;
  }
  return {};
}

std::string hook_event_alias_pattern(CanonicalHookEvent kind) {
  std::string out;
  for (std::string_view alias : hook_event_aliases(kind)) {
    if (!out.empty()) out += '|';
    out += alias;
  }
  return out;
}

std::optional<CanonicalHookEvent> normalize_hook_event_type(std::string_view event_type) {
  std::string_view text = trim(event_type);
  if (text.empty()) return std::nullopt;
  for (CanonicalHookEvent kind : kCanonicalHookEvents) {
    for (std::string_view alias : hook_event_aliases(kind)) {
      if (equals_ignore_ascii_case(alias, text)) return kind;
    }
  }
  return std::nullopt;
}

}  // namespace qz_settings
