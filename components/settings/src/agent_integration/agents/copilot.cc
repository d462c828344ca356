// GitHub Copilot CLI: a plugin whose hooks run an adapter into notify.sh, and
// custom instruction folders.
#include "agent_integration/builders.h"

namespace qz_settings::shell_hooks {
namespace {

constexpr std::string_view kHookNames[] = {"sessionStart", "sessionEnd",    "userPromptSubmitted", "preToolUse",
                                           "postToolUse",  "agentStop",     "subagentStop"};

constexpr std::string_view kAdapterBody = R"SH(
hook_name="${1-}"
[ "$#" -gt 0 ] && shift
input=""
[ -t 0 ] || input="$(cat)"
[ -n "$hook_name" ] || exit 0
case "$hook_name" in
  sessionStart) event="sessionStart" ;;
  userPromptSubmitted) event="Start" ;;
  preToolUse) event="PermissionRequest" ;;
  postToolUse) event="ToolActivity" ;;
  agentStop) event="AfterAgent" ;;
  subagentStop) event="SubagentStop" ;;
  sessionEnd) event="session_end" ;;
  *) exit 0 ;;
esac

# Copilot's own JSON with the event name and its raw text added; the text
# reaches perl through the environment, never through the program.
payload=""
if [[ "$input" =~ ^[[:space:]]*[{] ]]; then
  payload="$(printf '%s' "$input" | QZ_EVENT="$event" perl -MJSON::PP -e '
    local $/; my $raw = <STDIN>;
    my $doc = eval { JSON::PP->new->utf8->decode($raw) };
    exit 0 unless ref($doc) eq "HASH";
    $doc->{hook_event_name} = $ENV{QZ_EVENT};
    $doc->{source_payload} = do { my $t = $raw; utf8::decode($t); $t } if length $raw;
    print JSON::PP->new->utf8->canonical->encode($doc);' 2>/dev/null)"
fi
if [ -z "$payload" ]; then
  json_escape() {
    local s="$1"
    s="${s//\\/\\\\}"
    s="${s//\"/\\\"}"
    s="${s//$'\r'/\\r}"
    s="${s//$'\t'/\\t}"
    s="${s//$'\n'/ }"
    printf '%s' "$s"
  }
  payload="{\"hook_event_name\":\"$event\",\"source_payload\":\"$(json_escape "$input")\"}"
fi
printf '%s' "$payload" | "$notify" >/dev/null 2>&1 || true
exit 0
)SH";

}  // namespace

std::string build_copilot_notify_script(const fs::path& notify) {
  return "#!/bin/bash\n# Quorvex hook adapter for GitHub Copilot CLI: maps the plugin's hook names onto\n"
         "# the application's events and pipes a payload into notify.sh.\nnotify=" +
         shell_dq(notify) + "\n" + std::string(kAdapterBody);
}

std::string build_copilot_plugin_manifest_content() {
  return util::json::to_pretty(util::Json{{"name", "quorvex-runtime-hooks"},
                                          {"version", "1.0.0"},
                                          {"description", "Quorvex-managed Copilot runtime hooks."},
                                          {"hooks", "hooks.json"}});
}

std::string build_copilot_hook_command(const fs::path& copilot_notify, std::string_view hook_name) {
  return "bash " + shell_dq(copilot_notify) + " \"" + std::string(hook_name) + "\"";
}

std::string build_copilot_hooks_content(const fs::path& copilot_notify) {
  util::Json hooks = util::Json::object();
  for (std::string_view name : kHookNames) {
    hooks[std::string(name)] = util::Json::array(
        {util::Json{{"type", "command"}, {"bash", build_copilot_hook_command(copilot_notify, name)}}});
  }
  return util::json::to_pretty(util::Json{{"version", 1}, {"hooks", std::move(hooks)}});
}

std::string build_copilot_runtime_agents_md_content() {
  return "# Velmora Runtime Instructions\n"
         "\n"
         "- This Copilot CLI session is launched by Velmora.\n"
         "- Use the managed `qz` CLI for Velmora worktree and tab actions.\n"
         "- Keep work scoped to the active worktree and terminal session unless the user asks otherwise.\n"
         "- Do not modify or depend on the generated runtime hook assets outside this session.\n";
}

std::string build_copilot_wrapper_script(const fs::path& plugin_dir, const fs::path& instructions_dir,
                                         const fs::path& hooks_dir) {
  std::string body = R"SH(_quorvex_copilot_tmp=""
_quorvex_on_exit() {
  local status=$?
  [ -n "$_quorvex_copilot_tmp" ] && rm -rf "$_quorvex_copilot_tmp"
  trap - EXIT
  exit "$status"
}
trap _quorvex_on_exit EXIT

if [ -n "${QUORVEX_COPILOT_SESSION_INSTRUCTIONS:-}" ]; then
  _quorvex_copilot_tmp="$(mktemp -d "${TMPDIR:-/tmp}/quorvex-copilot-instructions-XXXXXX" 2>/dev/null)" || _quorvex_copilot_tmp=""
  if [ -n "$_quorvex_copilot_tmp" ]; then
    printf '%s\n' "$QUORVEX_COPILOT_SESSION_INSTRUCTIONS" > "$_quorvex_copilot_tmp/AGENTS.md"
  fi
fi

# The static instructions stay the baseline; this launch's come first.
_quorvex_copilot_instructions=)SH" +
                     shell_dq(instructions_dir) + R"SH(
if [ -n "$_quorvex_copilot_tmp" ]; then
  _quorvex_copilot_instructions="$_quorvex_copilot_tmp,$_quorvex_copilot_instructions"
fi
if [ -n "${COPILOT_CUSTOM_INSTRUCTIONS_DIRS:-}" ]; then
  export COPILOT_CUSTOM_INSTRUCTIONS_DIRS="$_quorvex_copilot_instructions,$COPILOT_CUSTOM_INSTRUCTIONS_DIRS"
else
  export COPILOT_CUSTOM_INSTRUCTIONS_DIRS="$_quorvex_copilot_instructions"
fi
unset QUORVEX_COPILOT_SESSION_INSTRUCTIONS

trap 'exit 130' INT
trap 'exit 143' TERM

# The plugin's sessionEnd hook reports the end of the session.
quorvex_run_child "$REAL_BIN" --plugin-dir )SH" +
                     shell_dq(plugin_dir) + R"SH( "$@"
COPILOT_EXIT=$?
exit "$COPILOT_EXIT"
)SH";
  return build_agent_wrapper(hooks_dir, "copilot", "copilot",
                             "# Quorvex wrapper for GitHub Copilot CLI\n# Injects runtime plugin and custom instructions\n",
                             kStandardPassThrough, body);
}

}  // namespace qz_settings::shell_hooks
