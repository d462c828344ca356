#pragma once
// The records that the agent state shares between its parts and with the
// application: the state of an agent, the hook events, a terminal's surface,
// why an agent wants the user, the legacy per-terminal status record, the
// context of a hook event with the agent's questions, and the three messages
// the agent state manager sends to the application or keeps for it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz_agent {

// Readings of the monotonic clock.
using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

enum class AgentState : uint8_t { Idle, Working, Review, Permission };

enum class HookEvent : uint8_t {
  SessionIdentified,
  UserPromptSubmit,
  Stop,
  AfterAgent,
  TurnComplete,
  ProviderExited,
  ApiTurnCompleted,
  PermissionRequest,
  UserInputRequested,
  PlanModePrompt,
  SubagentStop,
  ToolActivity,
};

enum class TerminalSurface : uint8_t { TerminalSession = 0, ApiChat = 1 };

// Variant names are also the stored names (notifications.json).
enum class NotificationAttention : uint8_t { Completion = 0, ApprovalRequired = 1, UserInputRequired = 2, PlanModePrompt = 3 };

// ApprovalRequired, UserInputRequired and PlanModePrompt.
bool is_action_attention(NotificationAttention attention);

// The notification sound setting; the stored names are "default", "basso", ...
enum class NotificationSound : uint8_t {
  Default, Basso, Blow, Bottle, Frog, Funk, Glass, Hero, Morse, Ping, Pop, Purr, Sosumi, Submarine, Tink,
};

// The user's notification settings, copied by value. The agent state reads
// only the two sounds: the completed-task sound for completions, the approval
// sound for approvals and questions.
struct NotificationSoundSettings {
  NotificationSound task_complete = NotificationSound::Default;
  NotificationSound approval_needed = NotificationSound::Default;
  uint8_t delivery_mode = 0;
  uint8_t task_complete_delivery_mode_override = 0;
  uint8_t approval_needed_delivery_mode_override = 0;
  bool break_through_focus = false;
  bool system_notifications_enabled = true;

  bool operator==(const NotificationSoundSettings&) const = default;
};

// The legacy status record of one terminal, kept beside the coordinator's.
struct TerminalLifecycle {
  std::optional<std::string> session_id;
  // When an event last wrote `phase`, `attention` or `unseen`.
  Instant state_changed_at{};
  // A finished turn has not been viewed.
  bool unseen = false;
  // 0 idle, 1 working, 2 waiting for the user.
  uint8_t phase = 0;
  std::optional<NotificationAttention> attention;

  static TerminalLifecycle make_default(Instant now) { return TerminalLifecycle{.state_changed_at = now}; }
  bool operator==(const TerminalLifecycle&) const = default;
};

struct NotificationUserInputOption {
  std::string id;
  std::string label;
  std::optional<std::string> description;
  bool operator==(const NotificationUserInputOption&) const = default;
};

struct NotificationUserInputQuestion {
  std::string id;
  std::string question;
  bool multi_select = false;
  std::vector<NotificationUserInputOption> options;
  bool operator==(const NotificationUserInputQuestion&) const = default;
};

struct NotificationUserInputRequest {
  std::string request_id;
  std::vector<NotificationUserInputQuestion> questions;
  bool operator==(const NotificationUserInputRequest&) const = default;
};

// What a hook payload says for a notification. Never produced with all four
// members absent: that is reported as no context.
struct HookNotificationContext {
  std::optional<std::string> message_excerpt;
  std::optional<std::string> title;
  std::optional<std::string> tool_name;
  std::optional<NotificationUserInputRequest> user_input_request;

  bool empty() const { return !message_excerpt && !title && !tool_name && !user_input_request; }
  bool operator==(const HookNotificationContext&) const = default;
};

struct HookContext {
  std::optional<std::string> session_id;
  std::optional<std::string> turn_id;
  std::optional<HookNotificationContext> notification;
  bool operator==(const HookContext&) const = default;
};

// Sent once per terminal for every accepted prompt submission.
struct PromptSubmitSignal {
  std::string terminal_id;
  std::optional<std::string> message_excerpt;
  bool operator==(const PromptSubmitSignal&) const = default;
};

enum class LifecycleSignalKind : uint8_t {
  Working = 0,
  Resumed = 1,
  Completed = 2,
  ApprovalRequired = 3,
  UserInputRequired = 4,
  Cleared = 5,
};

// One notification request to the application.
struct LifecycleNotificationSignalIntent {
  std::optional<std::string> branch;
  std::optional<std::string> worktree_path;
  std::string terminal_id;
  std::optional<std::string> workspace_id;
  std::optional<std::string> turn_id;
  std::optional<std::string> body;
  std::optional<NotificationUserInputRequest> user_input_request;
  TerminalSurface surface = TerminalSurface::TerminalSession;
  LifecycleSignalKind kind = LifecycleSignalKind::Working;
  NotificationSound sound = NotificationSound::Default;
  bool operator==(const LifecycleNotificationSignalIntent&) const = default;
};

struct SelectedNotificationOption {
  std::string request_id;
  std::string question_id;
  std::string option_id;
  bool operator==(const SelectedNotificationOption&) const = default;
};

// Left by a clicked notification for the application to take.
struct PendingNavigation {
  std::string worktree_path;
  std::string terminal_id;
  std::optional<std::string> workspace_id;
  std::optional<SelectedNotificationOption> selected_option;
  std::optional<NotificationUserInputRequest> user_input;
  bool open_chooser = false;
  bool operator==(const PendingNavigation&) const = default;
};

std::string_view agent_state_name(AgentState state);
std::string_view hook_event_name(HookEvent event);
// The key name used in event-id keys ("start", "stop", "subagent_stop", ...).
std::string_view hook_event_key_name(HookEvent event);
std::string_view attention_name(NotificationAttention attention);
std::optional<NotificationAttention> attention_from_name(std::string_view name);
// "default", "basso", ... as the settings store them.
std::string_view notification_sound_setting_name(NotificationSound sound);

}  // namespace qz_agent
