#pragma once
// The spellings agents use for their lifecycle events, mapped onto eight
// canonical kinds.
//
// One table serves both sides of the hook protocol: the application's hook
// endpoint normalises every incoming event type with it, and the hook script
// generator joins each list with "|" into a shell `case` pattern, so the
// script and the application agree on every spelling.
//
//   if (auto kind = hook_events::normalize_hook_event_type(" stop ")) ...
//   for (auto& list : hook_events::alias_lists()) pattern(list.aliases);
//
// Pure data and a pure function; callable from any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace hook_events {

// In the order the lists are tried.
enum class CanonicalHookEvent : uint8_t {
  Start,
  Stop,
  TurnComplete,
  PermissionRequest,
  UserInputRequested,
  PlanModePrompt,
  SubagentStop,
  ToolActivity,
};

inline constexpr size_t kCanonicalHookEventCount = 8;

struct AliasList {
  CanonicalHookEvent kind;
  std::span<const std::string_view> aliases;
};

// The eight lists in lookup order, each in its stored order.
std::span<const AliasList> alias_lists();

// The aliases of one kind, in stored order.
std::span<const std::string_view> aliases_for(CanonicalHookEvent kind);

// The name of the kind as written in code ("Start", "ToolActivity", ...).
std::string_view canonical_name(CanonicalHookEvent kind);

// Trims white space, then matches the aliases ignoring ASCII letter case; the
// first matching entry decides. Empty or unknown names give nothing.
std::optional<CanonicalHookEvent> normalize_hook_event_type(std::string_view event_type);

}  // namespace hook_events
