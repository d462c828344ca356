// Claude Code: hooks from a settings file passed with --settings.
#include "agent_integration/builders.h"

namespace qz_settings::shell_hooks {

std::string build_claude_settings_content(const fs::path& notify) {
  auto entry = [&](bool async) {
    util::Json e = {{"type", "command"}, {"command", shell_dq(notify)}};
    if (async) e["async"] = true;
    return e;
  };
  auto group = [&](bool async) { return util::Json{{"hooks", util::Json::array({entry(async)})}}; };
  auto matched = [&](std::string_view matcher) {
    return util::Json{{"matcher", matcher}, {"hooks", util::Json::array({entry(false)})}};
  };
  util::Json hooks = util::Json::object();
  hooks["SessionStart"] = util::Json::array({group(false)});
  hooks["UserPromptSubmit"] = util::Json::array({group(false)});
  hooks["Stop"] = util::Json::array({group(false)});
  hooks["SubagentStart"] = util::Json::array({group(true)});
  hooks["SubagentStop"] = util::Json::array({group(false)});
  hooks["PostToolUse"] = util::Json::array({group(true)});
  hooks["PermissionRequest"] = util::Json::array({matched("*")});
  hooks["PreToolUse"] = util::Json::array({matched("AskUserQuestion"), matched("request_user_input")});
  return util::json::to_compact(util::Json{{"hooks", std::move(hooks)}});
}

std::string build_claude_wrapper_script(const fs::path& settings, const fs::path& notify, const fs::path& hooks_dir) {
  std::string body = session_end_trap_block(notify, "");
  body += "\n# A child, not exec, so that the EXIT trap reports the end of the session.\n";
  body += "quorvex_run_child \"$REAL_BIN\" --settings " + shell_dq(settings) + " \"$@\"\n";
  body += "CLAUDE_EXIT=$?\nexit \"$CLAUDE_EXIT\"\n";
  return build_agent_wrapper(hooks_dir, "claude", "claude",
                             "# Quorvex wrapper for Claude Code\n# Injects notification hook settings\n",
                             kStandardPassThrough, body);
}

}  // namespace qz_settings::shell_hooks
