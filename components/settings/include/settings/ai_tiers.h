#pragma once
// The tier records: AI settings that can be set globally, per workspace and
// per project (`AiTierSettings`), the app-level dispatch modes, and the
// user's custom commands. The look-ups through the tiers are methods of
// `AppSettings` (app_settings.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ai_provider.h"
#include "settings/ai_routing.h"
#include "settings/enum_map.h"
#include "settings/enum_table.h"
#include "settings/execution.h"
#include "settings/prompt_templates.h"
#include "settings/routing_target.h"

namespace qz_settings {

enum class DefaultAddAction : uint8_t { Terminal, Quorvex };
template <>
struct EnumInfo<DefaultAddAction> {
  static constexpr std::array<std::string_view, 2> names{"terminal", "quorvex"};
};

enum class CustomCommandDispatchMode : uint8_t { InjectCurrentChat, NewTab };
template <>
struct EnumInfo<CustomCommandDispatchMode> {
  static constexpr std::array<std::string_view, 2> names{"inject_current_chat", "new_tab"};
};

enum class CustomCommandViewPreference : uint8_t { Default, Terminal, Quorvex };
template <>
struct EnumInfo<CustomCommandViewPreference> {
  static constexpr std::array<std::string_view, 3> names{"default", "terminal", "quorvex"};
};

// The seven actions that have dispatch modes, in the order of their fields.
inline constexpr std::array<AiRoutingTarget, 7> kDispatchTargets{
    AiRoutingTarget::CreatePr,        AiRoutingTarget::CommitPush,  AiRoutingTarget::ResolveConflicts,
    AiRoutingTarget::FixCi,           AiRoutingTarget::FixMergeBlocked, AiRoutingTarget::FixComments,
    AiRoutingTarget::FixChanges};
// Position of a target in `kDispatchTargets`, none for the other three.
std::optional<size_t> dispatch_slot(AiRoutingTarget target);

// Per dispatch target: [0] an ordinary click, [1] a Command-click.
using DispatchPair = std::array<ActionPromptDispatchMode, 2>;

struct ActionPromptDispatchSettings {
  std::array<DispatchPair, kDispatchTargets.size()> modes = default_modes();

  static std::array<DispatchPair, kDispatchTargets.size()> default_modes();
  ActionPromptDispatchMode& mode(size_t slot, bool command_click) { return modes[slot][command_click]; }
  ActionPromptDispatchMode mode(size_t slot, bool command_click) const { return modes[slot][command_click]; }

  bool operator==(const ActionPromptDispatchSettings&) const = default;
};

struct ActionPromptDispatchTierOverrides {
  std::array<std::array<std::optional<ActionPromptDispatchMode>, 2>, kDispatchTargets.size()> modes{};

  bool any() const;
  bool operator==(const ActionPromptDispatchTierOverrides&) const = default;
};

struct AiExecutionTierOverrides {
  std::optional<bool> bypass_permissions;
  std::optional<CodexPermissionBypassMode> codex_permission_bypass_mode;

  bool any() const { return bypass_permissions || codex_permission_bypass_mode; }
  bool operator==(const AiExecutionTierOverrides&) const = default;
};

// One optional template per routing target.
struct PromptTierOverrides {
  std::array<std::optional<PromptTemplate>, kAllTargets.size()> templates;

  std::optional<PromptTemplate>& of(AiRoutingTarget t) { return templates[enum_index(t)]; }
  const std::optional<PromptTemplate>& of(AiRoutingTarget t) const { return templates[enum_index(t)]; }
  bool any() const;
  bool operator==(const PromptTierOverrides&) const = default;
};

// One optional enable switch per provider.
struct ProviderTierOverrides {
  std::array<std::optional<bool>, enum_count<AiProvider>> enabled;

  std::optional<bool>& of(AiProvider p) { return enabled[enum_index(p)]; }
  const std::optional<bool>& of(AiProvider p) const { return enabled[enum_index(p)]; }
  bool any() const;
  bool operator==(const ProviderTierOverrides&) const = default;
};

struct CustomCommandTemplate {
  std::string id;
  std::string name;
  std::string command;
  CustomCommandDispatchMode dispatch_mode = CustomCommandDispatchMode::InjectCurrentChat;
  CustomCommandViewPreference view_preference = CustomCommandViewPreference::Default;
  std::optional<std::string> provider_preset_key;
  std::optional<std::string> model_id;
  bool auto_submit = true;

  // A new command with a fresh id and everything else at its default.
  static CustomCommandTemplate blank();

  bool operator==(const CustomCommandTemplate&) const = default;
};

struct AiTierSettings {
  std::optional<std::string> branch_naming_rule;
  std::optional<ProviderModelChoice> naming_model;
  PromptTierOverrides prompt_overrides;
  AiExecutionTierOverrides execution_overrides;
  AiRoutingTierOverrides routing_overrides;
  ActionPromptDispatchTierOverrides dispatch_overrides;
  ProviderTierOverrides provider_overrides;
  std::optional<DefaultAddAction> default_add_action;
  std::vector<CustomCommandTemplate> custom_commands;

  bool operator==(const AiTierSettings&) const = default;
};

}  // namespace qz_settings
