#pragma once
// System notifications through the desktop notification service
// (org.freedesktop.Notifications on the D-Bus session bus).
//
// Showing queues a `Show` operation and returns at once; one operation
// thread of the platform's own talks to the service, one operation at a
// time in queue order, and receives the service's signals. A notification
// may carry its navigation target (worktree, terminal, workspace) and the
// questions an agent asked: clicking it, or one of its action buttons (one
// per answer option, or "Choose…"), leaves a `PendingNavigation` in the
// agent state manager and sends a state-change tick, so the application can
// navigate and answer on its main thread.
//
//   NotificationPlatform platform;
//   platform.register_notification_delegate(manager);
//   platform.show_system_notification_with_subtitle("Agent finished", "main", body, "qz-t1", worktree,
//                                                   terminal, workspace, sound, true, nullptr, false);
//
// Texts are sent as plain text, escaped where the service reads markup, and
// never pass through a shell. The sound is played with the desktop's sound
// player (sound_player.h), not by the service.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "agent/agent_state_manager.h"
#include "agent/sound_player.h"
#include "agent/types.h"

namespace qz_agent {

struct ShowNotification {
  std::string title;
  std::string subtitle;
  // The caller's identifier; showing it again replaces the notification, and
  // `RemoveNotification` with it withdraws it.
  std::string identifier;
  std::optional<std::string> body;
  std::optional<std::string> worktree_path;
  std::optional<std::string> terminal_id;
  std::optional<std::string> workspace_id;
  std::optional<NotificationUserInputRequest> user_input;
  // One action button per answer option (single question, single choice, at
  // most three options); otherwise one "Choose…" button.
  bool allow_option_actions = false;
  bool time_sensitive = false;
  NotificationSound sound = NotificationSound::Default;
};

struct RemoveNotification {
  std::string identifier;
};

using NotificationOperation = std::variant<ShowNotification, RemoveNotification>;

// What a notification carries so that a click can navigate; exists only
// with both a worktree path and a terminal id.
struct NotificationNavigationMetadata {
  std::string worktree_path;
  std::string terminal_id;
  std::optional<std::string> workspace_id;
  std::optional<NotificationUserInputRequest> user_input;
  bool allow_option_actions = false;

  static std::optional<NotificationNavigationMetadata> from_notification_target(
      const std::optional<std::string>& worktree_path, const std::optional<std::string>& terminal_id,
      const std::optional<std::string>& workspace_id, bool allow_option_actions,
      const NotificationUserInputRequest* user_input);

  // "qz-option-<n>" selects the n-th option of the first question;
  // "qz-choose" opens the chooser; anything else only navigates.
  PendingNavigation pending_navigation_for_action(std::string_view action) const;
};

inline constexpr std::string_view kChooseAction = "qz-choose";
inline constexpr std::string_view kOptionActionPrefix = "qz-option-";
inline constexpr std::string_view kDefaultAction = "default";
// Notifications tracked for replacement, removal and clicks; the oldest are
// withdrawn beyond this.
inline constexpr size_t kMaxTrackedNotifications = 32;

struct NotificationAction {
  std::string identifier;
  std::string title;
  bool operator==(const NotificationAction&) const = default;
};

// The buttons of a notification, without the click on its body.
std::vector<NotificationAction> notification_actions(const std::optional<NotificationNavigationMetadata>& metadata);

// Text for a service that reads body markup: "&", "<" and ">" escaped.
std::string escape_notification_markup(std::string_view text);

struct NotificationPlatformOptions {
  // A D-Bus address; the session bus when unset.
  std::optional<std::string> bus_address;
  std::string app_name = "Velmora";
  // How sounds are played; a `SoundPlayer` when unset. Tests pass their own.
  std::function<void(NotificationSound)> play_sound;
};

class NotificationPlatform {
 public:
  explicit NotificationPlatform(NotificationPlatformOptions options = {});
  ~NotificationPlatform();
  NotificationPlatform(const NotificationPlatform&) = delete;
  NotificationPlatform& operator=(const NotificationPlatform&) = delete;

  // Clicks go to this manager's pending navigation (the first registration
  // stays in force).
  void register_notification_delegate(const std::shared_ptr<AgentStateManager>& manager);

  void show_system_notification_with_subtitle(std::string_view title, std::string_view subtitle,
                                              std::optional<std::string_view> body, std::string_view identifier,
                                              std::optional<std::string_view> worktree_path,
                                              std::optional<std::string_view> terminal_id,
                                              std::optional<std::string_view> workspace_id, NotificationSound sound,
                                              bool allow_option_actions, const NotificationUserInputRequest* user_input,
                                              bool time_sensitive);
  void enqueue_notification_operation(NotificationOperation operation);

  // Whether a notification service answers on the bus; logs once when none
  // does (the desktop has no notifications to ask permission for).
  bool request_notification_permissions();

  // Opens the desktop's notification settings when a known settings program
  // is installed.
  void open_notification_settings();

  // Plays a sound so the user can hear a choice; returns at once.
  void preview_notification_sound(NotificationSound sound);

  // Blocks until every operation queued so far was performed (for tests and
  // for quitting).
  void flush();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qz_agent
