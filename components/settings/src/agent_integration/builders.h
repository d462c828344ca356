#pragma once
// Text builders of every installed integration file. Each is a pure function
// of its inputs (the Cursor merge also reads the user's hooks file), so that
// the freshness check can compare the files on disk byte for byte.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"
#include "util/json.h"

namespace qz_settings::shell_hooks {

namespace fs = std::filesystem;

// Pass-through conditions: true outside an application-launched session.
inline constexpr std::string_view kStandardPassThrough =
    R"([ -z "${QUORVEX_TERMINAL_ID:-}" ] || [ "${QUORVEX_MANAGED_AGENT:-0}" != "1" ])";
inline constexpr std::string_view kWorktreeAwarePassThrough =
    R"({ [ -z "${QUORVEX_TERMINAL_ID:-}" ] && [ -z "${QUORVEX_WORKTREE_PATH:-}" ]; } || [ "${QUORVEX_MANAGED_AGENT:-0}" != "1" ])";

// A path as one double-quoted shell word.
std::string shell_dq(const fs::path& path);
std::string path_text(const fs::path& path);

std::string build_common_script();
std::string build_agent_wrapper(const fs::path& hooks_dir, std::string_view binary, std::string_view display_name,
                                std::string_view header_comment, std::string_view pass_through,
                                std::string_view body);
// The wrapper of any wrapped name as the installer writes it now.
std::optional<std::string> expected_wrapper_text(const fs::path& hooks_dir, std::string_view name);

// The session-end function and EXIT/INT/TERM traps shared by most wrappers;
// `cleanup` runs before the notification.
std::string session_end_trap_block(const fs::path& notify, std::string_view cleanup);

std::string build_notify_script();

std::string build_zsh_zshenv();
std::string build_zsh_zprofile();
std::string build_zsh_zshrc();
std::string build_bash_rcfile();

std::string build_claude_settings_content(const fs::path& notify);
std::string build_claude_wrapper_script(const fs::path& settings, const fs::path& notify, const fs::path& hooks_dir);

std::string build_codex_wrapper_script(const fs::path& notify, const fs::path& hooks_dir);
std::string_view codex_tab_title_script();

// The merge of the application's entries into a Cursor hooks document.
util::Json merge_cursor_hooks(util::Json document, const fs::path& cursor_notify);
// The merged ~/.cursor/hooks.json text; nothing when the user's file exists
// but cannot be read or is not a JSON object (it is then left alone).
std::optional<std::string> build_cursor_hooks_content(const fs::path& cursor_notify);
std::optional<fs::path> cursor_hooks_path();
std::string build_cursor_notify_script();
std::string build_cursor_wrapper_script(const fs::path& hooks_dir);

std::string build_copilot_notify_script(const fs::path& notify);
std::string build_copilot_plugin_manifest_content();
std::string build_copilot_hook_command(const fs::path& copilot_notify, std::string_view hook_name);
std::string build_copilot_hooks_content(const fs::path& copilot_notify);
std::string build_copilot_runtime_agents_md_content();
std::string build_copilot_wrapper_script(const fs::path& plugin_dir, const fs::path& instructions_dir,
                                         const fs::path& hooks_dir);

std::string build_droid_notify_script(const fs::path& notify);
std::string build_droid_settings_content(const fs::path& droid_notify);
std::string build_droid_wrapper_script(const fs::path& settings, const fs::path& hooks_dir);

std::string build_gemini_settings_content(const fs::path& notify);
std::string build_gemini_wrapper_script(const fs::path& settings, const fs::path& notify, const fs::path& hooks_dir);

std::string opencode_plugin_uri(const fs::path& path);
std::string build_opencode_plugin_content(const fs::path& notify);
std::string build_opencode_config_content(const fs::path& plugin);
std::string build_opencode_wrapper_script(const fs::path& config_dir, const fs::path& hooks_dir);

std::optional<fs::path> grok_quorvex_hooks_dir();
std::optional<fs::path> legacy_grok_quorvex_hooks_dir();
std::string build_grok_hooks_content(const fs::path& notify);
void cleanup_legacy_grok_hooks_registration(const fs::path& legacy_dir);
std::string build_grok_wrapper_script(const fs::path& hooks_dir);

std::string build_kiro_wrapper_script(const fs::path& hooks_dir);

std::string build_pi_extension_content();
std::string build_pi_family_wrapper_script(std::string_view binary, std::string_view display_name,
                                           std::string_view header_comment, const fs::path& extension,
                                           const fs::path& hooks_dir);
std::string build_pi_wrapper_script(const fs::path& extension, const fs::path& hooks_dir);
std::string build_omp_wrapper_script(const fs::path& extension, const fs::path& hooks_dir);

namespace hermes {
std::string build_wrapper_script(const fs::path& hooks_dir);
}

namespace antigravity {
std::string build_notify_script(const fs::path& notify);
fs::path customization_hooks_path(const fs::path& hooks_dir);
std::string build_hooks_content(const fs::path& adapter);
std::string build_wrapper_script_for_binary(const fs::path& hooks_dir, std::string_view binary);
util::Result<void> install_runtime_assets(const fs::path& hooks_dir, const fs::path& bin_dir, const fs::path& notify);
util::Result<bool> runtime_assets_are_stale(const fs::path& data_dir);
}  // namespace antigravity

}  // namespace qz_settings::shell_hooks
