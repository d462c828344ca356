#include "hook_events/hook_event_aliases.h"

#include "util/utf8.h"

namespace hook_events {
namespace {

using std::string_view_literals::operator""sv;

constexpr std::array kStart = {
    "UserPromptSubmit"sv, "userPromptSubmit"sv, "user_prompt_submit"sv, "user-prompt-submit"sv,
    "user.prompt.submit"sv, "Start"sv, "BeforeAgent"sv, "before_agent"sv, "agent-turn-start"sv,
    "agent.turn.start"sv, "agent_turn_start"sv, "agent-turn-started"sv, "agent.turn.started"sv,
    "turn-started"sv, "turn.started"sv, "turn_started"sv, "task-started"sv, "task.started"sv,
    "task_started"sv, "item-started"sv, "item.started"sv, "item_started"sv, "beforeSubmitPrompt"sv,
    "before_submit_prompt"sv, "beforeAgentResponse"sv, "before_agent_response"sv, "beforeResponse"sv,
    "before_response"sv, "beforeToolCall"sv, "before_tool_call"sv, "beforeLoop"sv, "before_loop"sv,
    "beforeChat"sv, "before_chat"sv, "beforeApply"sv, "before_apply"sv, "beforePatch"sv,
    "before_patch"sv, "beforeEdit"sv, "before_edit"sv, "beforeFilesearch"sv, "before_filesearch"sv,
    "beforeFileSearch"sv, "before_file_search"sv, "beforeFetchRules"sv, "before_fetch_rules"sv,
};

constexpr std::array kStop = {
    "Stop"sv, "on_session_end"sv, "afterSubmitPrompt"sv, "after_submit_prompt"sv,
    "afterAgentResponse"sv, "after_agent_response"sv, "afterResponse"sv, "after_response"sv,
    "afterToolCall"sv, "after_tool_call"sv, "afterLoop"sv, "after_loop"sv, "afterChat"sv,
    "after_chat"sv, "afterApply"sv, "after_apply"sv, "afterPatch"sv, "after_patch"sv,
    "afterEdit"sv, "after_edit"sv, "afterFileSearch"sv, "after_file_search"sv,
    "afterFetchRules"sv, "after_fetch_rules"sv, "session_kill"sv, "sessionKill"sv,
    "forceStop"sv, "force_stop"sv,
};

constexpr std::array kTurnComplete = {"TurnComplete"sv, "turncomplete"sv};

constexpr std::array kPermissionRequest = {
    "PermissionRequest"sv, "permission_request"sv, "approval-requested"sv, "approval.requested"sv,
    "approval_requested"sv, "approvalrequested"sv, "pre_approval_request"sv, "PreToolUse"sv,
    "pre_tool_use"sv,
};

constexpr std::array kUserInputRequested = {
    "UserInputRequested"sv, "user_input_requested"sv, "user-input-requested"sv,
    "user.input.requested"sv, "userinputrequested"sv,
};

constexpr std::array kPlanModePrompt = {
    "PlanModePrompt"sv, "plan_mode_prompt"sv, "plan-mode-prompt"sv, "plan.mode.prompt"sv,
    "planmodeprompt"sv,
};

// Sub-agent starts are folded into SubagentStop.
constexpr std::array kSubagentStop = {
    "SubagentStart"sv, "subagent_start"sv, "subagent-start"sv, "subagent.start"sv,
    "SubagentStop"sv, "subagent_stop"sv,
};

constexpr std::array kToolActivity = {
    "pre_llm_call"sv, "turn-complete"sv, "turn.complete"sv, "turn_complete"sv, "turn-completed"sv,
    "turn.completed"sv, "turn_completed"sv, "task-complete"sv, "task.complete"sv, "task_complete"sv,
    "task-completed"sv, "task.completed"sv, "task_completed"sv, "agent-turn-complete"sv,
    "agent.turn.complete"sv, "agent_turn_complete"sv, "agent-turn-completed"sv,
    "agent.turn.completed"sv, "agent_turn_completed"sv, "PostToolUse"sv, "post_tool_use"sv,
    "beforeTool"sv, "before_tool"sv, "afterTool"sv, "after_tool"sv, "beforeShellExecution"sv,
    "before_shell_execution"sv, "beforeShellCommand"sv, "before_shell_command"sv,
    "afterShellCommand"sv, "after_shell_command"sv, "afterShellExecution"sv,
    "after_shell_execution"sv, "after_tool_use"sv, "afterToolUse"sv, "afterAgentThought"sv,
    "streamResponse"sv, "stream_response"sv, "afterContextBuild"sv, "after_context_build"sv,
    "ToolActivity"sv, "tool_activity"sv,
};

const std::array<AliasList, kCanonicalHookEventCount> kLists = {{
    {CanonicalHookEvent::Start, kStart},
    {CanonicalHookEvent::Stop, kStop},
    {CanonicalHookEvent::TurnComplete, kTurnComplete},
    {CanonicalHookEvent::PermissionRequest, kPermissionRequest},
    {CanonicalHookEvent::UserInputRequested, kUserInputRequested},
    {CanonicalHookEvent::PlanModePrompt, kPlanModePrompt},
    {CanonicalHookEvent::SubagentStop, kSubagentStop},
    {CanonicalHookEvent::ToolActivity, kToolActivity},
}};

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const AliasList> alias_lists() { return kLists; }

std::span<const std::string_view> aliases_for(CanonicalHookEvent kind) {
  return kLists[static_cast<size_t>(kind)].aliases;
}

std::string_view canonical_name(CanonicalHookEvent kind) {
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
  return "";
}

std::optional<CanonicalHookEvent> normalize_hook_event_type(std::string_view event_type) {
  std::string_view name = util::utf8::trim_whitespace(event_type);
  if (name.empty()) return std::nullopt;
  for (const AliasList& list : kLists) {
    for (std::string_view alias : list.aliases) {
      if (equals_ascii_case_insensitive(name, alias)) return list.kind;
    }
  }
  return std::nullopt;
}

}  // namespace hook_events
