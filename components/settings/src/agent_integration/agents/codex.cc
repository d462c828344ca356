// Codex: its notify program points at notify.sh, and a watcher over the
// terminal session log reports turn starts and ongoing output.
#include "agent_integration/builders.h"
#include "support/text.h"

namespace qz_settings::shell_hooks {
namespace {

constexpr std::string_view kWatcher = R"SH(
_quorvex_codex_tui_session_watcher=1
for _quorvex_arg in "$@"; do
  # The app-server writes no session log, and a watcher would outlive it.
  [ "$_quorvex_arg" = "app-server" ] && _quorvex_codex_tui_session_watcher=0
done

_quorvex_codex_send() {
  local payload
  payload="{\"hook_event_name\":\"$1\",\"cwd\":\"$(quorvex_json_escape "$PWD")\""
  [ -n "$_quorvex_codex_thread" ] && payload+=",\"thread_id\":\"$(quorvex_json_escape "$_quorvex_codex_thread")\""
  [ -n "${2:-}" ] && payload+=",\"message_excerpt\":\"$(quorvex_json_escape "$2")\""
  payload+=",\"hook_source\":\"quorvex-codex-watcher\"}"
  bash "$_quorvex_codex_notify" "$payload" >/dev/null 2>&1 </dev/null || true
}

_quorvex_codex_is_slash_command() {
  local text="${1//\\\//\/}" word
  text="${text#"${text%%[![:space:]]*}"}"
  word="${text%%[[:space:]]*}"
  [[ "$word" =~ ^/[A-Za-z][A-Za-z0-9_-]*$ ]] || return 1
  case "${word,,}" in
    /tmp|/var|/etc|/usr|/opt|/bin|/sbin|/dev|/proc|/sys|/home|/users|/private|/volumes) return 1 ;;
  esac
  return 0
}

_quorvex_codex_watch() {
  local log="$1" tries=0 line seen=0 text tail_pid
  while [ ! -f "$log" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 200 ] && return 0
    sleep 0.05
  done
  # Follow by name so that a replaced or truncated log is still read.
  exec 3< <(exec tail -n +1 -F "$log" 2>/dev/null)
  tail_pid=$!
  trap 'kill "$tail_pid" 2>/dev/null; exit 0' TERM INT HUP
  while IFS= read -r line <&3; do
    if [[ "$line" =~ \"dir\"[[:space:]]*:[[:space:]]*\"from_tui\" ]] \
       && [[ "$line" =~ \"kind\"[[:space:]]*:[[:space:]]*\"op\" ]] \
       && [[ "$line" =~ \"UserTurn\"[[:space:]]*: ]]; then
      text=""
      [[ "$line" =~ \"text\"[[:space:]]*:[[:space:]]*\"([^\"]*)\" ]] && text="${BASH_REMATCH[1]}"
      if _quorvex_codex_is_slash_command "$text"; then
        seen=0
        _quorvex_codex_send Stop
      else
        seen=1
        _quorvex_codex_send Start "$text"
      fi
    elif [ "$seen" = 1 ] && [[ "$line" =~ \"dir\"[[:space:]]*:[[:space:]]*\"to_tui\" ]]; then
      if [[ "$line" =~ \"kind\"[[:space:]]*:[[:space:]]*\"insert_history_cell\" ]] \
         || [[ "$line" =~ \"kind\"[[:space:]]*:[[:space:]]*\"app_event\".*\"variant\"[[:space:]]*:[[:space:]]*\"(ConsolidateAgentMessage|StopCommitAnimation|StartCommitAnimation|CommitTick) ]]; then
        _quorvex_codex_send ToolActivity
      fi
    fi
  done
  kill "$tail_pid" 2>/dev/null
}

if [ -f "$_quorvex_codex_notify" ] && [ "$_quorvex_codex_tui_session_watcher" = 1 ] \
   && [ "${QUORVEX_CODEX_SKIP_SESSION_WATCHER:-}" != "1" ]; then
  export CODEX_TUI_RECORD_SESSION=1
  if [ -z "${CODEX_TUI_SESSION_LOG_PATH:-}" ]; then
    # Empty logs older than a day were left by crashes; a non-empty one may
    # still belong to a running session.
    find "${TMPDIR:-/tmp}" -maxdepth 1 -type f -name 'quorvex-codex-session-*' -empty -mtime +0 -delete 2>/dev/null
    _quorvex_codex_log="$(mktemp "${TMPDIR:-/tmp}/quorvex-codex-session-XXXXXX" 2>/dev/null)"
    if [ -n "$_quorvex_codex_log" ]; then
      export CODEX_TUI_SESSION_LOG_PATH="$_quorvex_codex_log"
      chmod 600 "$_quorvex_codex_log" 2>/dev/null
      QUORVEX_CODEX_SESSION_LOG_OWNED=1
    fi
  fi
  if [ -n "${CODEX_TUI_SESSION_LOG_PATH:-}" ]; then
    _quorvex_codex_thread="${CODEX_THREAD_ID:-}"
    _quorvex_codex_watch "$CODEX_TUI_SESSION_LOG_PATH" &
    QUORVEX_CODEX_START_WATCHER_PID=$!
    if [ -n "$QUORVEX_CODEX_START_WATCHER_PID" ] && [ -f "$CODEX_TUI_SESSION_LOG_PATH" ]; then
      export QUORVEX_CODEX_WATCHER_ACTIVE=1
    fi
  fi
fi
unset QUORVEX_CODEX_SKIP_SESSION_WATCHER
)SH";

constexpr std::string_view kCleanup = R"SH(  if [ -n "${QUORVEX_CODEX_START_WATCHER_PID:-}" ]; then
    kill "$QUORVEX_CODEX_START_WATCHER_PID" 2>/dev/null
    wait "$QUORVEX_CODEX_START_WATCHER_PID" 2>/dev/null
  fi
  if [ "${QUORVEX_CODEX_SESSION_LOG_OWNED:-}" = "1" ] && [ -n "${CODEX_TUI_SESSION_LOG_PATH:-}" ]; then
    rm -f "$CODEX_TUI_SESSION_LOG_PATH"
  fi
)SH";

// The notify path inside a TOML string inside a single-quoted shell word.
std::string codex_notify_override(const fs::path& notify) {
  std::string toml;
  for (char c : path_text(notify)) {
    if (c == '\\' || c == '"') toml += '\\';
    toml += c;
  }
  return "'notify=[\"bash\",\"" + replace_all(toml, "'", "'\"'\"'") + "\"]'";
}

}  // namespace

std::string build_codex_wrapper_script(const fs::path& notify, const fs::path& hooks_dir) {
  std::string body = "_quorvex_codex_notify=" + shell_dq(notify) + "\n";
  body += session_end_trap_block(notify, kCleanup);
  body += kWatcher;
  body += "\n# notify is an array of program and arguments; tui.notifications must be an array.\n";
  body += "quorvex_run_child \"$REAL_BIN\" -c " + codex_notify_override(notify) +
          " -c 'tui.notifications=[]' \"$@\"\nCODEX_EXIT=$?\nexit \"$CODEX_EXIT\"\n";
  return build_agent_wrapper(hooks_dir, "codex", "codex",
                             "# Quorvex wrapper for Codex\n# Injects notification hook settings\n",
                             kStandardPassThrough, body);
}

}  // namespace qz_settings::shell_hooks
