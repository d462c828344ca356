// Grok: a hooks file in the user's global hooks folder that acts only inside
// application-launched sessions.
#include "agent_integration/builders.h"
#include "agent_integration/files.h"
#include "settings/runtime_paths.h"
#include "util/fs.h"

namespace qz_settings::shell_hooks {

std::optional<fs::path> grok_quorvex_hooks_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".grok" / "hooks";
}

std::optional<fs::path> legacy_grok_quorvex_hooks_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".grok" / "quorvex-hooks";
}

std::string build_grok_hooks_content(const fs::path& notify) {
  std::string command =
      "[ \"${QUORVEX_MANAGED_AGENT:-}\" = \"1\" ] || exit 0; "
      "[ -n \"${QUORVEX_TERMINAL_ID:-}${QUORVEX_WORKTREE_PATH:-}${GROK_WORKSPACE_ROOT:-}\" ] || exit 0; "
      "exec " +
      shell_dq(notify) + " >/dev/null 2>&1";
  util::Json entry = {{"type", "command"}, {"command", command}};
  util::Json hooks = util::Json::object();
  for (const char* event :
       {"SessionStart", "SessionEnd", "UserPromptSubmit", "PostToolUse", "PostToolUseFailure", "Stop", "Notification"}) {
    hooks[event] = util::Json::array({util::Json{{"hooks", util::Json::array({entry})}}});
  }
  hooks["PreToolUse"] = util::Json::array(
      {util::Json{{"matcher", "AskUserQuestion|ask_user_question|request_user_input"},
                  {"hooks", util::Json::array({entry})}}});
  return util::json::to_pretty(util::Json{{"hooks", std::move(hooks)}});
}

void cleanup_legacy_grok_hooks_registration(const fs::path& legacy_dir) {
  std::error_code ec;
  fs::remove(legacy_dir / "quorvex.json", ec);
  fs::path list = legacy_dir.parent_path() / "hooks-paths";
  auto text = util::fs::read_to_string(list);
  if (!text) return;
  fs::path canonical = fs::canonical(legacy_dir, ec);
  std::string legacy = path_text(ec ? legacy_dir : canonical);
  std::string kept;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    std::string line = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text->size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t a = line.find_first_not_of(" \t");
    size_t b = line.find_last_not_of(" \t");
    std::string trimmed = a == std::string::npos ? std::string() : line.substr(a, b - a + 1);
    if (trimmed == legacy) continue;
    kept += line + "\n";
  }
  if (kept != *text) (void)update_user_file(list, kept);
}

std::string build_grok_wrapper_script(const fs::path& hooks_dir) {
  fs::path notify = hooks_dir / "notify.sh";
  std::string body =
      "_quorvex_grok_args=(\"$@\")\n"
      "if [ -n \"${QUORVEX_GROK_SESSION_INSTRUCTIONS:-}\" ]; then\n"
      "  _quorvex_grok_args=(--rules \"$QUORVEX_GROK_SESSION_INSTRUCTIONS\" \"$@\")\n"
      "fi\n"
      "unset QUORVEX_GROK_SESSION_INSTRUCTIONS\n\n"
      "# Grok's Stop hook reports turns; the exit settles a session whose interface\n"
      "# ended before a Stop or SessionEnd hook arrived.\n" +
      session_end_trap_block(notify, "") +
      "\nquorvex_run_child \"$REAL_BIN\" \"${_quorvex_grok_args[@]}\"\nGROK_EXIT=$?\nexit \"$GROK_EXIT\"\n";
  return build_agent_wrapper(hooks_dir, "grok", "grok",
                             "# Quorvex wrapper for Grok Build CLI\n# Injects per-session rules from hidden launch context.\n",
                             kStandardPassThrough, body);
}

}  // namespace qz_settings::shell_hooks
