// ensure_hooks_installed: the whole tree under ~/.quorvex, in one fixed order.
#include <cstdio>

#include "agent_integration/builders.h"
#include "agent_integration/files.h"
#include "settings/shell_hooks.h"
#include "util/fs.h"

namespace qz_settings::shell_hooks {
namespace {

void remove_legacy_gemini_artifacts(const fs::path& root) {
  std::error_code ec;
  fs::remove(root / "bin" / "gemini", ec);
  if (!ec) fs::remove_all(root / "hooks" / "gemini", ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    fmt::print(stderr, "[hooks] Failed to remove legacy Gemini artifacts in {}: {}\n", root.string(), ec.message());
  }
}

}  // namespace

util::Result<void> ensure_hooks_installed() {
  auto data = data_dir();
  if (!data) return {};
  fs::path hooks = *data / "hooks";
  fs::path bin = *data / "bin";
  fs::path notify = hooks / "notify.sh";

  QZ_TRY(make_private_dir(*data));
  for (const char* dir : {"hooks", "bin", "zsh", "bash", "pending-renames"}) QZ_TRY(make_private_dir(*data / dir));

  remove_legacy_gemini_artifacts(*data);

  QZ_TRY(write_file(*data / "zsh" / ".zshenv", build_zsh_zshenv(), kDataMode));
  QZ_TRY(write_file(*data / "zsh" / ".zprofile", build_zsh_zprofile(), kDataMode));
  QZ_TRY(write_file(*data / "zsh" / ".zshrc", build_zsh_zshrc(), kDataMode));
  QZ_TRY(write_file(*data / "bash" / "rcfile", build_bash_rcfile(), kDataMode));

  QZ_TRY(write_file(notify, build_notify_script(), kScriptMode));
  QZ_TRY(antigravity::install_runtime_assets(hooks, bin, notify));
  QZ_TRY(write_file(hooks / "codex-tab-title.sh", codex_tab_title_script(), kScriptMode));
  QZ_TRY(write_file(hooks / "common.sh", build_common_script(), kDataMode));
  QZ_TRY(write_file(bin / "hermes", hermes::build_wrapper_script(hooks), kScriptMode));

  fs::path claude_settings = hooks / "claude-settings.json";
  QZ_TRY(write_file(claude_settings, build_claude_settings_content(notify), kDataMode));
  QZ_TRY(write_file(bin / "claude", build_claude_wrapper_script(claude_settings, notify, hooks), kScriptMode));

  QZ_TRY(write_file(bin / "codex", build_codex_wrapper_script(notify, hooks), kScriptMode));

  fs::path copilot_plugin = hooks / "copilot-plugin";
  fs::path copilot_instructions = hooks / "copilot-instructions";
  fs::path copilot_notify = hooks / "copilot-notify.sh";
  QZ_TRY(make_private_dir(copilot_plugin));
  QZ_TRY(write_file(copilot_notify, build_copilot_notify_script(notify), kScriptMode));
  QZ_TRY(write_file(copilot_plugin / "plugin.json", build_copilot_plugin_manifest_content(), kDataMode));
  QZ_TRY(write_file(copilot_plugin / "hooks.json", build_copilot_hooks_content(copilot_notify), kDataMode));
  QZ_TRY(make_private_dir(copilot_instructions));
  QZ_TRY(write_file(copilot_instructions / "AGENTS.md", build_copilot_runtime_agents_md_content(), kDataMode));
  QZ_TRY(write_file(bin / "copilot", build_copilot_wrapper_script(copilot_plugin, copilot_instructions, hooks),
                    kScriptMode));

  fs::path pi_extension = hooks / "pi-quorvex.ts";
  QZ_TRY(write_file(pi_extension, build_pi_extension_content(), kDataMode));
  QZ_TRY(write_file(bin / "pi", build_pi_wrapper_script(pi_extension, hooks), kScriptMode));
  QZ_TRY(write_file(bin / "omp", build_omp_wrapper_script(pi_extension, hooks), kScriptMode));

  fs::path gemini_settings = hooks / "gemini" / "settings.json";
  QZ_TRY(make_private_dir(gemini_settings.parent_path()));
  QZ_TRY(write_file(gemini_settings, build_gemini_settings_content(notify), kDataMode));
  QZ_TRY(write_file(bin / "gemini", build_gemini_wrapper_script(gemini_settings, notify, hooks), kScriptMode));

  fs::path droid_notify = hooks / "droid-notify.sh";
  fs::path droid_settings = hooks / "droid-settings.json";
  QZ_TRY(write_file(droid_notify, build_droid_notify_script(notify), kScriptMode));
  QZ_TRY(write_file(droid_settings, build_droid_settings_content(droid_notify), kDataMode));
  QZ_TRY(write_file(bin / "droid", build_droid_wrapper_script(droid_settings, hooks), kScriptMode));

  fs::path opencode = hooks / "opencode";
  QZ_TRY(make_private_dir(opencode / "plugins"));
  QZ_TRY(make_private_dir(opencode / "plugin"));
  std::string plugin = build_opencode_plugin_content(notify);
  QZ_TRY(write_file(opencode / "plugins" / "quorvex-notify.js", plugin, kDataMode));
  QZ_TRY(write_file(opencode / "plugin" / "quorvex-notify.js", plugin, kDataMode));
  QZ_TRY(write_file(opencode / "opencode.json", build_opencode_config_content(opencode / "plugins" / "quorvex-notify.js"),
                    kDataMode));
  QZ_TRY(write_file(bin / "opencode", build_opencode_wrapper_script(opencode, hooks), kScriptMode));

  if (auto grok = grok_quorvex_hooks_dir()) {
    QZ_TRY(util::fs::create_dirs(*grok, kDirMode));
    QZ_TRY(write_file(*grok / "quorvex.json", build_grok_hooks_content(notify), kDataMode));
  }
  if (auto legacy = legacy_grok_quorvex_hooks_dir()) cleanup_legacy_grok_hooks_registration(*legacy);
  QZ_TRY(write_file(bin / "grok", build_grok_wrapper_script(hooks), kScriptMode));

  fs::path cursor_notify = hooks / "cursor-notify.sh";
  QZ_TRY(write_file(cursor_notify, build_cursor_notify_script(), kScriptMode));
  if (auto cursor = cursor_hooks_path()) {
    if (auto merged = build_cursor_hooks_content(cursor_notify)) {
      QZ_TRY(util::fs::create_dirs(cursor->parent_path(), kDirMode));
      QZ_TRY(update_user_file(*cursor, *merged));
    }
  }
  QZ_TRY(write_file(bin / "cursor-agent", build_cursor_wrapper_script(hooks), kScriptMode));

  QZ_TRY(write_file(bin / "kiro-cli", build_kiro_wrapper_script(hooks), kScriptMode));

  fmt::print(stderr, "[hooks] Installed agent wrappers\n");
  return {};
}

std::optional<std::string> expected_wrapper_text(const fs::path& hooks_dir, std::string_view name) {
  fs::path notify = hooks_dir / "notify.sh";
  if (name == "claude") return build_claude_wrapper_script(hooks_dir / "claude-settings.json", notify, hooks_dir);
  if (name == "codex") return build_codex_wrapper_script(notify, hooks_dir);
  if (name == "copilot") {
    return build_copilot_wrapper_script(hooks_dir / "copilot-plugin", hooks_dir / "copilot-instructions", hooks_dir);
  }
  if (name == "pi") return build_pi_wrapper_script(hooks_dir / "pi-quorvex.ts", hooks_dir);
  if (name == "omp") return build_omp_wrapper_script(hooks_dir / "pi-quorvex.ts", hooks_dir);
  if (name == "gemini") return build_gemini_wrapper_script(hooks_dir / "gemini" / "settings.json", notify, hooks_dir);
  if (name == "droid") return build_droid_wrapper_script(hooks_dir / "droid-settings.json", hooks_dir);
  if (name == "opencode") return build_opencode_wrapper_script(hooks_dir / "opencode", hooks_dir);
  if (name == "grok") return build_grok_wrapper_script(hooks_dir);
  if (name == "cursor-agent") return build_cursor_wrapper_script(hooks_dir);
  if (name == "kiro-cli") return build_kiro_wrapper_script(hooks_dir);
  if (name == "hermes") return hermes::build_wrapper_script(hooks_dir);
  if (name == "agy" || name == "antigravity") return antigravity::build_wrapper_script_for_binary(hooks_dir, name);
  return std::nullopt;
}

}  // namespace qz_settings::shell_hooks
