#pragma once
// The small records and enumerated preferences of the settings document:
// window placement, palette, telemetry, notification sounds, review
// submission, theme, icons, sidebar and diff layout.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/enum_table.h"

namespace qz_settings {

enum class NotificationDeliveryMode : uint8_t { Always, OnlyWhenNotFocused, Never };
template <>
struct EnumInfo<NotificationDeliveryMode> {
  static constexpr std::array<std::string_view, 3> names{"always", "only_when_not_focused", "never"};
};

enum class NotificationSound : uint8_t {
  Default, Basso, Blow, Bottle, Frog, Funk, Glass, Hero, Morse, Ping, Pop, Purr, Sosumi, Submarine, Tink,
};
template <>
struct EnumInfo<NotificationSound> {
  static constexpr std::array<std::string_view, 15> names{"default", "basso", "blow",  "bottle", "frog",
                                                          "funk",    "glass", "hero",  "morse",  "ping",
                                                          "pop",     "purr",  "sosumi", "submarine", "tink"};
};

enum class ReviewSubmitDestination : uint8_t { CurrentChat, NewChat, Agent };
template <>
struct EnumInfo<ReviewSubmitDestination> {
  static constexpr std::array<std::string_view, 3> names{"current_chat", "new_chat", "agent"};
};

enum class ThemeMode : uint8_t { System, Light, Dark };
template <>
struct EnumInfo<ThemeMode> {
  static constexpr std::array<std::string_view, 3> names{"system", "light", "dark"};
};

enum class AppIcon : uint8_t { Light, Dark, System };
template <>
struct EnumInfo<AppIcon> {
  static constexpr std::array<std::string_view, 3> names{"light", "dark", "system"};
};

enum class UpdateChannel : uint8_t { Nightly, Stable };
template <>
struct EnumInfo<UpdateChannel> {
  static constexpr std::array<std::string_view, 2> names{"nightly", "stable"};
};

// Read tolerantly: any text but "bottom", "left" and "right" is top.
enum class WorkspaceTabPlacement : uint8_t { Top, Bottom, Left, Right };
template <>
struct EnumInfo<WorkspaceTabPlacement> {
  static constexpr std::array<std::string_view, 4> names{"top", "bottom", "left", "right"};
};

enum class WorktreeSortMode : uint8_t { Activity, MostActivity, LastUserMessage, Manual };
template <>
struct EnumInfo<WorktreeSortMode> {
  static constexpr std::array<std::string_view, 4> names{"activity", "most_activity", "last_user_message", "manual"};
  static constexpr std::array<EnumName<WorktreeSortMode>, 6> accepted{{
      {"activity", WorktreeSortMode::Activity},
      {"recent_activity", WorktreeSortMode::Activity},
      {"messages", WorktreeSortMode::MostActivity},
      {"most_activity", WorktreeSortMode::MostActivity},
      {"last_user_message", WorktreeSortMode::LastUserMessage},
      {"manual", WorktreeSortMode::Manual},
  }};
};

enum class LeftSidebarLayout : uint8_t { Detailed, Compact };
template <>
struct EnumInfo<LeftSidebarLayout> {
  static constexpr std::array<std::string_view, 2> names{"detailed", "compact"};
};

enum class CompactSidebarLabelStyle : uint8_t { Description, Branch };
template <>
struct EnumInfo<CompactSidebarLabelStyle> {
  static constexpr std::array<std::string_view, 2> names{"description", "branch"};
};

enum class DiffViewMode : uint8_t { Stacked, Split };
template <>
struct EnumInfo<DiffViewMode> {
  static constexpr std::array<std::string_view, 2> names{"stacked", "split"};
};

enum class LoadingIndicatorStyle : uint8_t {
  Spinner, Arrow, DoubleArrow, Dqpb, RollingLine, SimpleDots, SimpleDotsScrolling, Arc, Balloon, CircleHalves,
  CircleQuarters, Point, SquareCorners, Toggle, Triangle, GrowHorizontal, GrowVertical, Noise, Dots, Dots2, Dots3,
  Dots4, Dots5, Dots6, Dots7, Dots8, Dots9, Dots10, Dots11, Dots12, Dots13, Dots14, DotsCircle, Sand, Bounce, Wave,
  Scan, Rain, Pulse, Snake, Sparkle, Cascade, Columns, Orbit, Breathe, WaveRows, Checkerboard, Helix, FillSweep,
  DiagSwipe, Hearts, Clock, Earth, Moon, Speaker, Weather, SpinnerLarge,
};
template <>
struct EnumInfo<LoadingIndicatorStyle> {
  static constexpr std::array<std::string_view, 57> names{
      "spinner", "arrow",  "double_arrow", "dqpb",   "rolling_line", "simple_dots", "simple_dots_scrolling",
      "arc",     "balloon", "circle_halves", "circle_quarters", "point", "square_corners", "toggle",
      "triangle", "grow_horizontal", "grow_vertical", "noise", "dots", "dots2", "dots3", "dots4", "dots5",
      "dots6", "dots7", "dots8", "dots9", "dots10", "dots11", "dots12", "dots13", "dots14", "dots_circle", "sand",
      "bounce", "wave", "scan", "rain", "pulse", "snake", "sparkle", "cascade", "columns", "orbit", "breathe",
      "wave_rows", "checkerboard", "helix", "fill_sweep", "diag_swipe", "hearts", "clock", "earth", "moon",
      "speaker", "weather", "spinner_large"};
};

// The display label of a loading-indicator style ("Dots 10", "DQPB", ...).
std::string_view loading_indicator_label(LoadingIndicatorStyle style);

// How many worktrees of a project the sidebar lists: all, or at most `limit`.
struct SidebarWorktreeLimit {
  std::optional<uint64_t> limit = 5;  // none: all
  static SidebarWorktreeLimit all() { return {std::nullopt}; }
  static SidebarWorktreeLimit limited(uint64_t n) { return {n}; }
  bool operator==(const SidebarWorktreeLimit&) const = default;
};

struct WindowBoundsSettings {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  std::string state = "Windowed";  // "Maximized" and "Fullscreen" are restored as such
  std::optional<std::string> display_id;
  bool operator==(const WindowBoundsSettings&) const = default;
};

struct NotificationSoundSettings {
  NotificationSound task_complete = NotificationSound::Default;
  NotificationSound approval_needed = NotificationSound::Default;
  NotificationDeliveryMode delivery_mode = NotificationDeliveryMode::OnlyWhenNotFocused;
  std::optional<NotificationDeliveryMode> task_complete_delivery_mode_override;
  std::optional<NotificationDeliveryMode> approval_needed_delivery_mode_override;
  bool break_through_focus = false;
  // Older switch: read, turned into `delivery_mode` at load, never written.
  std::optional<bool> system_notifications_enabled;
  bool operator==(const NotificationSoundSettings&) const = default;
};

struct PaletteSettings {
  bool show_files = true;
  bool show_worktrees = true;
  bool show_tabs = true;
  bool show_commands = true;
  bool show_breadcrumbs = true;
  bool operator==(const PaletteSettings&) const = default;
};

struct TelemetrySettings {
  bool enabled = true;
  bool operator==(const TelemetrySettings&) const = default;
};

struct ReviewSubmitPref {
  ReviewSubmitDestination default_destination = ReviewSubmitDestination::Agent;
  std::optional<std::string> last_new_chat_provider;
  std::optional<std::string> last_agent_provider;
  bool operator==(const ReviewSubmitPref&) const = default;
};

}  // namespace qz_settings
