// Kiro: a custom agent file written into the working directory per launch.
#include "agent_integration/builders.h"

namespace qz_settings::shell_hooks {

std::string build_kiro_wrapper_script(const fs::path& hooks_dir) {
  std::string body = "_quorvex_kiro_notify=" + shell_dq(hooks_dir / "notify.sh") + "\n";
  body += R"SH([ -f "$_quorvex_kiro_notify" ] || _quorvex_kiro_notify=""
_quorvex_kiro_agent_name="Quorvex"

_quorvex_notify_session_end() {
  [ -n "$_quorvex_kiro_notify" ] || return 0
  "$_quorvex_kiro_notify" '{"hook_event_name":"session_end"}' >/dev/null 2>&1 </dev/null || true
}

# Each launch has its own agent file and agent name, so that two launches in
# one worktree never read or delete each other's.
_quorvex_kiro_agent_file=""
if { [ -n "${QUORVEX_KIRO_SESSION_INSTRUCTIONS:-}" ] || [ -n "$_quorvex_kiro_notify" ]; } \
   && mkdir -p .kiro/agents 2>/dev/null; then
  _quorvex_kiro_key="$(quorvex_launch_key)"
  _quorvex_kiro_agent_name="Quorvex-$_quorvex_kiro_key"
  _quorvex_kiro_candidate=".kiro/agents/quorvex-managed-$_quorvex_kiro_key.json"
  # Quiet and always successful: userPromptSubmit output joins the model's
  # context, and a failing hook can block the turn.
  _quorvex_q="'"
  _quorvex_q_escaped="'\"'\"'"
  _quorvex_kiro_sq="${_quorvex_kiro_notify//$_quorvex_q/$_quorvex_q_escaped}"
  _quorvex_kiro_command="$(quorvex_json_escape "'$_quorvex_kiro_sq' >/dev/null 2>&1 || true")"
  if {
    printf '{\n'
    printf '  "name": "%s",\n' "$(quorvex_json_escape "$_quorvex_kiro_agent_name")"
    printf '  "description": "Quorvex-managed launch context",\n'
    if [ -n "${QUORVEX_KIRO_SESSION_INSTRUCTIONS:-}" ]; then
      printf '  "prompt": "%s",\n' "$(quorvex_json_escape "$QUORVEX_KIRO_SESSION_INSTRUCTIONS")"
    fi
    if [ -n "$_quorvex_kiro_notify" ]; then
      printf '  "hooks": {\n'
      printf '    "userPromptSubmit": [{"command": "%s"}],\n' "$_quorvex_kiro_command"
      printf '    "postToolUse": [{"command": "%s"}],\n' "$_quorvex_kiro_command"
      printf '    "stop": [{"command": "%s"}]\n' "$_quorvex_kiro_command"
      printf '  },\n'
    fi
    printf '  "tools": ["*"],\n'
    printf '  "allowedTools": ["@builtin", "@*"],\n'
    printf '  "includeMcpJson": true,\n'
    printf '  "resources": ["file://AGENTS.md", "file://README.md"]\n'
    printf '}\n'
  } > "$_quorvex_kiro_candidate" 2>/dev/null; then
    _quorvex_kiro_agent_file="$PWD/$_quorvex_kiro_candidate"
    quorvex_exclude_from_git "/.kiro/agents/quorvex-managed*.json"
  fi
fi
unset QUORVEX_KIRO_SESSION_INSTRUCTIONS

_quorvex_on_exit() {
  local status=$?
  [ -n "$_quorvex_kiro_agent_file" ] && [ -f "$_quorvex_kiro_agent_file" ] && rm -f "$_quorvex_kiro_agent_file"
  _quorvex_notify_session_end
  trap - EXIT
  exit "$status"
}
trap _quorvex_on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

_quorvex_kiro_args=("$@")
if [ -n "$_quorvex_kiro_agent_file" ]; then
  _quorvex_kiro_chose=0
  _quorvex_kiro_positional=""
  for _quorvex_arg in "$@"; do
    case "$_quorvex_arg" in
      --agent|--agent=*) _quorvex_kiro_chose=1 ;;
      -*) ;;
      *) [ -z "$_quorvex_kiro_positional" ] && _quorvex_kiro_positional="$_quorvex_arg" ;;
    esac
  done
  if [ "$_quorvex_kiro_chose" = 0 ]; then
    if [ -z "$_quorvex_kiro_positional" ]; then
      _quorvex_kiro_args=(chat --agent "$_quorvex_kiro_agent_name" "$@")
    elif [ "$_quorvex_kiro_positional" = "chat" ]; then
      # Kiro accepts --agent before chat but then ignores the agent's prompt.
      _quorvex_kiro_args=()
      _quorvex_kiro_inserted=0
      for _quorvex_arg in "$@"; do
        _quorvex_kiro_args+=("$_quorvex_arg")
        if [ "$_quorvex_kiro_inserted" = 0 ] && [ "$_quorvex_arg" = "chat" ]; then
          _quorvex_kiro_args+=(--agent "$_quorvex_kiro_agent_name")
          _quorvex_kiro_inserted=1
        fi
      done
    fi
  fi
fi

quorvex_run_child "$REAL_BIN" "${_quorvex_kiro_args[@]}"
KIRO_EXIT=$?
exit "$KIRO_EXIT"
)SH";
  return build_agent_wrapper(hooks_dir, "kiro-cli", "kiro-cli",
                             "# Quorvex wrapper for Kiro CLI\n"
                             "# Materializes QUORVEX_KIRO_SESSION_INSTRUCTIONS into a\n"
                             "# custom agent in .kiro/agents/quorvex-managed-<launch>.json whose prompt is the\n"
                             "# hidden launch context and whose lifecycle hooks run notify.sh, and injects\n"
                             "# --agent into the arguments when the user did not select an agent\n"
                             "# explicitly.\n",
                             kStandardPassThrough, body);
}

}  // namespace qz_settings::shell_hooks
