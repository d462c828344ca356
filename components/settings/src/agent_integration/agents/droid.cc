// Factory Droid: Claude-style hooks through --settings=, behind a silent adapter.
#include "agent_integration/builders.h"

namespace qz_settings::shell_hooks {

std::string build_droid_notify_script(const fs::path& notify) {
  return "#!/bin/bash\n"
         "# Quorvex hook adapter for Factory Droid: Droid shows whatever a hook prints,\n"
         "# so the event goes to notify.sh in silence and only the reply below is printed.\n" +
         shell_dq(notify) +
         " >/dev/null 2>&1 || true\n"
         "printf '%s\\n' '{\"suppressOutput\":true}'\n"
         "exit 0\n";
}

std::string build_droid_settings_content(const fs::path& droid_notify) {
  util::Json entry = {{"type", "command"}, {"command", shell_dq(droid_notify)}, {"name", "quorvex-notify"}};
  auto group = [&](std::optional<std::string_view> matcher) {
    util::Json g = util::Json::object();
    if (matcher) g["matcher"] = *matcher;
    g["hooks"] = util::Json::array({entry});
    return util::Json::array({g});
  };
  util::Json hooks = util::Json::object();
  hooks["SessionStart"] = group(std::nullopt);
  hooks["SessionEnd"] = group(std::nullopt);
  hooks["UserPromptSubmit"] = group(std::nullopt);
  hooks["Stop"] = group(std::nullopt);
  hooks["SubagentStop"] = group(std::nullopt);
  hooks["PreToolUse"] = group("AskUser|AskUserQuestion|request_user_input");
  hooks["PostToolUse"] = group("*");
  hooks["Notification"] = group(std::nullopt);
  return util::json::to_compact(util::Json{{"hooks", std::move(hooks)}});
}

std::string build_droid_wrapper_script(const fs::path& settings, const fs::path& hooks_dir) {
  std::string body =
      "_quorvex_has_droid_settings_arg() {\n"
      "  local arg\n"
      "  for arg in \"$@\"; do\n"
      "    case \"$arg\" in\n"
      "      --settings|--settings=*) return 0 ;;\n"
      "    esac\n"
      "  done\n"
      "  return 1\n"
      "}\n\n"
      "# Settings of the user's own win; Droid's SessionEnd hook reports the end.\n"
      "if _quorvex_has_droid_settings_arg \"$@\"; then\n"
      "  exec \"$REAL_BIN\" \"$@\"\n"
      "fi\n"
      "exec \"$REAL_BIN\" --settings=" +
      shell_dq(settings) + " \"$@\"\n";
  return build_agent_wrapper(hooks_dir, "droid", "Factory Droid",
                             "# Quorvex wrapper for Factory Droid\n# Injects notification hook settings\n",
                             kStandardPassThrough, body);
}

}  // namespace qz_settings::shell_hooks
