#pragma once
// Experimental switches with the enabled providers and their launch flags,
// the permission-bypass switches, and how an action's prompt is delivered.
// Plain values held by the settings document; the operations are pure.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ai_provider.h"
#include "settings/enum_map.h"
#include "settings/enum_table.h"

namespace qz_settings {

enum class ClaudePermissionMode : uint8_t { Normal, Auto, Bypass };
template <>
struct EnumInfo<ClaudePermissionMode> {
  static constexpr std::array<std::string_view, 3> names{"normal", "auto", "bypass"};
};

enum class CodexPermissionBypassMode : uint8_t { SafeBypass, DangerousBypass };
template <>
struct EnumInfo<CodexPermissionBypassMode> {
  static constexpr std::array<std::string_view, 2> names{"safe_bypass", "dangerous_bypass"};
  static constexpr std::array<EnumName<CodexPermissionBypassMode>, 3> accepted{{
      {"approval_never", CodexPermissionBypassMode::SafeBypass},
      {"safe_bypass", CodexPermissionBypassMode::SafeBypass},
      {"dangerous_bypass", CodexPermissionBypassMode::DangerousBypass},
  }};
};

// A single value; "dynamic" is an older name of it.
enum class AiTabTitleMode : uint8_t { Once };
template <>
struct EnumInfo<AiTabTitleMode> {
  static constexpr std::array<std::string_view, 1> names{"once"};
  static constexpr std::array<EnumName<AiTabTitleMode>, 2> accepted{{
      {"dynamic", AiTabTitleMode::Once},
      {"once", AiTabTitleMode::Once},
  }};
};

enum class ActionPromptDispatchMode : uint8_t {
  InjectCurrentOrNewTab,
  InjectCurrentOrNewTabAuto,
  NewTabPrefill,
  AlwaysNewTab,
  BackgroundTab,
};
template <>
struct EnumInfo<ActionPromptDispatchMode> {
  static constexpr std::array<std::string_view, 5> names{"inject_current_or_new_tab", "inject_current_or_new_tab_auto",
                                                         "new_tab_prefill", "always_new_tab", "background_tab"};
};

// The permission-bypass switches. Reading a file without the `ai_execution`
// key gives `record_default()`; an object missing some keys gives these
// member defaults for them.
struct AiExecutionSettings {
  bool bypass_permissions = false;  // older global switch: read, folded at load, never written
  bool bypass_claude_permissions = false;
  std::optional<ClaudePermissionMode> claude_permission_mode;
  bool bypass_codex_permissions = false;
  bool bypass_opencode_permissions = true;
  bool bypass_antigravity_permissions = false;
  bool bypass_grok_permissions = false;
  CodexPermissionBypassMode codex_permission_bypass_mode = CodexPermissionBypassMode::SafeBypass;
  AiTabTitleMode ai_tab_title_mode = AiTabTitleMode::Once;

  static AiExecutionSettings record_default();

  // Whether the program of `preset_key` (ASCII case ignored) skips its
  // permission prompts.
  bool bypass_for_provider(std::string_view preset_key) const;

  bool operator==(const AiExecutionSettings&) const = default;
};

struct ExperimentalSettings {
  bool review = false;
  bool chat_editor = false;
  bool chat_text_choice_fallback = false;
  bool shared_context_workspaces = false;
  bool non_git_projects = false;
  bool zavo_mobile_resume = false;
  bool agent_orchestration = false;
  bool claude_auto_compact = false;
  bool interactive_claude_chat_view = false;
  // Empty means the user never chose.
  std::vector<AiProvider> enabled_providers;
  std::vector<AiProvider> experimental_providers;
  // Keyed by the provider's canonical preset key; blank flags are never stored.
  EnumMap<AiProvider, std::string> provider_launch_flags;

  // Switches a provider on or off; false when nothing changed.
  bool set_provider_enabled(AiProvider provider, bool enabled);
  // Stores flags under the canonical key; blank flags remove the entry.
  void set_provider_launch_flags(std::string_view key, std::string_view flags);
  std::optional<std::string_view> raw_launch_flags_for_provider_key(std::string_view key) const;

  bool operator==(const ExperimentalSettings&) const = default;
};

std::vector<AiProvider> available_providers(const ExperimentalSettings& experimental);

// Trimmed, lower-cased key to its provider's preset key; none for other keys.
std::optional<std::string_view> canonical_provider_launch_flags_key(std::string_view key);

// The file name of the command is `name` (ASCII case ignored), optionally
// with the extension "exe".
bool command_file_name_matches(std::string_view command, std::string_view name);
bool is_antigravity_command(std::string_view command);

}  // namespace qz_settings
