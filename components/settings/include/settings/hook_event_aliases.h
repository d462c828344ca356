#pragma once
// The spellings under which agent programs report their lifecycle events,
// folded onto eight canonical kinds.
//
// One table serves both sides of the hook protocol: the hook script receives
// each list joined with "|" as the alternatives of a shell `case` pattern,
// and the hook server normalises the event type of every request with
// `normalize_hook_event_type`, so both agree on every spelling. Pure data and
// pure functions; callable from any thread.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qz_settings {

enum class CanonicalHookEvent {
  Start,
  Stop,
  TurnComplete,
  PermissionRequest,
  UserInputRequested,
  PlanModePrompt,
  SubagentStop,
  ToolActivity,
};

inline constexpr std::array<CanonicalHookEvent, 8> kCanonicalHookEvents{
    CanonicalHookEvent::Start,          CanonicalHookEvent::Stop,
    CanonicalHookEvent::TurnComplete,   CanonicalHookEvent::PermissionRequest,
    CanonicalHookEvent::UserInputRequested, CanonicalHookEvent::PlanModePrompt,
    CanonicalHookEvent::SubagentStop,   CanonicalHookEvent::ToolActivity};

// "Start", "Stop", ...: the name the hook script sends for the kind.
std::string_view canonical_hook_event_name(CanonicalHookEvent kind);

// The spellings folded onto `kind`, in stored order.
std::span<const std::string_view> hook_event_aliases(CanonicalHookEvent kind);

// The aliases of `kind` joined with "|" (a shell case pattern).
std::string hook_event_alias_pattern(CanonicalHookEvent kind);

// Trims white space, then takes the kind of the first alias equal to the
// text with ASCII letters folded; nothing for an unknown or empty type.
std::optional<CanonicalHookEvent> normalize_hook_event_type(std::string_view event_type);

}  // namespace qz_settings
