// Gemini CLI: a hooks-only system settings layer named in the environment.
#include "agent_integration/builders.h"

namespace qz_settings::shell_hooks {

std::string build_gemini_settings_content(const fs::path& notify) {
  util::Json entry = {{"type", "command"}, {"command", shell_dq(notify)}, {"name", "quorvex-notify"}};
  util::Json group = {{"hooks", util::Json::array({entry})}};
  util::Json hooks = util::Json::object();
  for (const char* event : {"BeforeAgent", "AfterAgent", "Notification"}) hooks[event] = util::Json::array({group});
  return util::json::to_compact(util::Json{{"hooks", std::move(hooks)}});
}

std::string build_gemini_wrapper_script(const fs::path& settings, const fs::path& notify, const fs::path& hooks_dir) {
  std::string body = "export GEMINI_CLI_SYSTEM_SETTINGS_PATH=" + shell_dq(settings) + "\n\n";
  body += session_end_trap_block(notify, "");
  body += "\n# Outlive Gemini so that session_end is sent even when AfterAgent is lost.\n";
  body += "quorvex_run_child \"$REAL_BIN\" \"$@\"\nGEMINI_EXIT=$?\nexit \"$GEMINI_EXIT\"\n";
  return build_agent_wrapper(
      hooks_dir, "gemini", "gemini",
      "# Quorvex wrapper for Gemini CLI\n# Uses GEMINI_CLI_SYSTEM_SETTINGS_PATH for notification hooks\n",
      kStandardPassThrough, body);
}

}  // namespace qz_settings::shell_hooks
