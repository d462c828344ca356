// hooks/common.sh and the frame every wrapper in bin/ shares.
#include "agent_integration/builders.h"
#include "settings/runtime_paths.h"
#include "settings/shell_hooks.h"
#include "support/text.h"

namespace qz_settings::shell_hooks {
namespace {

// Everything below the variable block; the shell functions never change.
constexpr std::string_view kCommonFunctions = R"SH(
quorvex_ensure_current_bin_first() {
  case "$PATH" in
    "$_quorvex_current_bin"|"$_quorvex_current_bin":*) return 0 ;;
  esac
  if [ -n "$PATH" ]; then
    PATH="$_quorvex_current_bin:$PATH"
  else
    PATH="$_quorvex_current_bin"
  fi
  export PATH
}

# The user's login shell: $SHELL, else the password database.
_quorvex_login_shell() {
  local sh="${SHELL:-}"
  if [ -z "$sh" ] || [ ! -x "$sh" ]; then
    sh="$(getent passwd "$(id -un 2>/dev/null)" 2>/dev/null | cut -d: -f7)"
  fi
  [ -n "$sh" ] && [ -x "$sh" ] || return 1
  printf '%s' "$sh"
}

# Runs one command line in a login interactive shell, without our start-up
# redirects; prints its standard output.
_quorvex_login_shell_run() {
  local sh
  sh="$(_quorvex_login_shell)" || return 1
  env -u ZDOTDIR -u QUORVEX_ORIG_ZDOTDIR -u BASH_ENV "$sh" -lic "$1" </dev/null 2>/dev/null
}

# One login shell answers every question a wrapper may have: its PATH, where it
# finds the program, and where it finds direnv. Start-up banners are skipped by
# the markers.
_quorvex_login_probe=""
_quorvex_login_probe_done=""
_quorvex_probe_login_shell() {
  [ -n "$_quorvex_login_probe_done" ] && return 0
  _quorvex_login_probe_done=1
  _quorvex_login_probe="$(_quorvex_login_shell_run "printf '\n__QUORVEX_PATH__%s__QUORVEX_PATH__\n' \"\$PATH\"; command -v '${_quorvex_wrapped_name:-sh}' 2>/dev/null | sed 's/^/__QUORVEX_CMD__/'; command -v direnv 2>/dev/null | sed 's/^/__QUORVEX_DIRENV__/'")" || true
}

_quorvex_probe_value() {
  printf '%s\n' "$_quorvex_login_probe" | sed -n "s/^$1//p" | tr -d '\r'
}

quorvex_restore_login_path() {
  local login_path
  _quorvex_probe_login_shell
  login_path="$(_quorvex_probe_value '__QUORVEX_PATH__' | sed 's/__QUORVEX_PATH__$//' | tail -n 1)"
  [ -n "$login_path" ] || return 0
  PATH="$_quorvex_current_bin:$login_path"
  quorvex_ensure_current_bin_first
}

_quorvex_is_wrapper_dir() {
  case "$1" in
    "$_quorvex_current_bin"|"$_quorvex_default_bin"|"$_quorvex_dev_bin") return 0 ;;
    "$_quorvex_dev_instances"/*/bin) return 0 ;;
  esac
  return 1
}

_quorvex_in_wrapper_dir() {
  case "$1" in
    "$_quorvex_current_bin"/*|"$_quorvex_default_bin"/*|"$_quorvex_dev_bin"/*) return 0 ;;
    "$_quorvex_dev_instances"/*/bin/*) return 0 ;;
  esac
  return 1
}

_quorvex_search_path() {
  local name="$1" entry dir
  local -a entries=()
  IFS=: read -r -a entries <<< "$PATH"
  for entry in "${entries[@]}"; do
    [ -n "$entry" ] || continue
    dir="${entry%/}"
    [ -n "$dir" ] || dir="/"
    _quorvex_is_wrapper_dir "$dir" && continue
    if [ -x "$dir/$name" ] && [ ! -d "$dir/$name" ]; then
      printf '%s\n' "${dir%/}/$name"
      return 0
    fi
  done
  return 1
}

find_real_binary() {
  local name="$1" line
  _quorvex_search_path "$name" && return 0
  if [ -z "${QUORVEX_PATH_RESTORED:-}" ]; then
    quorvex_restore_login_path
    QUORVEX_PATH_RESTORED=1
    export QUORVEX_PATH_RESTORED
    _quorvex_search_path "$name" && return 0
  fi
  _quorvex_probe_login_shell
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    _quorvex_in_wrapper_dir "$line" && continue
    if [ -x "$line" ] && [ ! -d "$line" ]; then
      printf '%s\n' "$line"
      return 0
    fi
  done <<< "$(_quorvex_probe_value '__QUORVEX_CMD__')"
  return 1
}

quorvex_load_worktree_env() {
  [ -n "${QUORVEX_WORKTREE_PATH:-}" ] && [ -d "$QUORVEX_WORKTREE_PATH" ] || return 0
  local direnv_bin line exported
  direnv_bin="$(command -v direnv 2>/dev/null)"
  if [ -z "$direnv_bin" ] || [ ! -x "$direnv_bin" ] || [ -d "$direnv_bin" ]; then
    direnv_bin=""
    _quorvex_probe_login_shell
    while IFS= read -r line; do
      line="${line%$'\r'}"
      [ "${line##*/}" = "direnv" ] || continue
      if [ -x "$line" ] && [ ! -d "$line" ]; then
        direnv_bin="$line"
        break
      fi
    done <<< "$(_quorvex_probe_value '__QUORVEX_DIRENV__')"
  fi
  [ -n "$direnv_bin" ] || return 0
  exported="$(cd "$QUORVEX_WORKTREE_PATH" && "$direnv_bin" export bash 2>/dev/null)" || return 0
  [ -n "$exported" ] || return 0
  eval "$exported"
  quorvex_ensure_current_bin_first
}

# JSON string content: backslash, quote, CR and tab escaped, a line feed
# becomes a space, other control characters become \u00XX.
quorvex_json_escape() {
  local s="$1" c i code
  s="${s//\\/\\\\}"
  s="${s//\"/\\\"}"
  s="${s//$'\r'/\\r}"
  s="${s//$'\t'/\\t}"
  s="${s//$'\n'/ }"
  if [[ "$s" =~ [[:cntrl:]] ]]; then
    for ((i = 1; i < 32; i++)); do
      printf -v code '\\u%04x' "$i"
      printf -v c "\\x$(printf '%02x' "$i")"
      s="${s//"$c"/$code}"
    done
  fi
  printf '%s' "$s"
}

quorvex_scrub_launch_only_env() {
  unset QUORVEX_COPILOT_SESSION_INSTRUCTIONS QUORVEX_PI_SESSION_INSTRUCTIONS \
    QUORVEX_OPENCODE_SESSION_INSTRUCTIONS QUORVEX_ANTIGRAVITY_SESSION_INSTRUCTIONS \
    QUORVEX_CURSOR_SESSION_INSTRUCTIONS QUORVEX_KIRO_SESSION_INSTRUCTIONS \
    QUORVEX_GROK_SESSION_INSTRUCTIONS QUORVEX_CODEX_SKIP_SESSION_WATCHER QUORVEX_PI_PREFILL
}

# Runs the real program as a child that keeps the terminal (same process
# group, same standard input), so that the wrapper's EXIT trap always runs.
# TERM and HUP are passed on; an INT from the terminal already reached the
# program, which decides whether it ends. Returns the program's status, or
# 143 when the wrapper itself was asked to terminate.
quorvex_run_child() {
  local _quorvex_pid _quorvex_status _quorvex_term=0 _quorvex_saved_traps
  _quorvex_saved_traps="$(trap -p TERM HUP INT)"
  ( trap - INT QUIT TERM HUP; exec "$@" ) <&0 &
  _quorvex_pid=$!
  trap 'kill -TERM "$_quorvex_pid" 2>/dev/null; _quorvex_term=1' TERM
  trap 'kill -HUP "$_quorvex_pid" 2>/dev/null' HUP
  trap ':' INT
  while :; do
    wait "$_quorvex_pid"
    _quorvex_status=$?
    kill -0 "$_quorvex_pid" 2>/dev/null || break
  done
  trap - TERM HUP INT
  eval "$_quorvex_saved_traps"
  [ "$_quorvex_term" = 1 ] && return 143
  return "$_quorvex_status"
}

# A per-launch file name part: the terminal id, else the process id.
quorvex_launch_key() {
  local key="${QUORVEX_TERMINAL_ID:-}"
  [ -n "$key" ] || key="pid$$"
  key="${key//[^A-Za-z0-9_.-]/_}"
  printf '%s' "${key:0:80}"
}

# Keeps a per-launch file of the working directory out of git status.
quorvex_exclude_from_git() {
  local pattern="$1" exclude
  exclude="$(git rev-parse --git-path info/exclude 2>/dev/null)" || return 0
  [ -n "$exclude" ] || return 0
  mkdir -p "$(dirname "$exclude")" 2>/dev/null || return 0
  grep -qxF -- "$pattern" "$exclude" 2>/dev/null && return 0
  if [ -s "$exclude" ] && [ -n "$(tail -c 1 "$exclude" 2>/dev/null)" ]; then
    printf '\n' >> "$exclude" 2>/dev/null
  fi
  printf '%s\n' "$pattern" >> "$exclude" 2>/dev/null
  return 0
}
)SH";

std::string bin_text(const std::optional<fs::path>& home, std::string_view relative) {
  if (!home) return "$HOME/" + std::string(relative);
  return string_escaped_for_shell_double_quotes(path_text(*home / relative));
}

}  // namespace

std::string build_common_script() {
  auto home = home_dir();
  auto current = bin_dir();
  std::string out = "# Quorvex common wrapper functions\n";
  out += "# Sourced by every agent wrapper in the wrapper directory.\n\n";
  out += "_quorvex_current_bin=\"" +
         (current ? string_escaped_for_shell_double_quotes(path_text(*current)) : std::string("$HOME/.quorvex/bin")) +
         "\"\n";
  out += "_quorvex_default_bin=\"" + bin_text(home, ".quorvex/bin") + "\"\n";
  out += "_quorvex_dev_bin=\"" + bin_text(home, ".quorvex-dev/bin") + "\"\n";
  out += "_quorvex_dev_instances=\"" + bin_text(home, ".quorvex-dev/instances") + "\"\n";
  out += kCommonFunctions;
  return out;
}

std::string build_agent_wrapper(const fs::path& hooks_dir, std::string_view binary, std::string_view display_name,
                                std::string_view header_comment, std::string_view pass_through,
                                std::string_view body) {
  std::string out = "#!/bin/bash\n# Quorvex agent-wrapper v3\n";
  out += header_comment;
  if (!header_comment.empty() && header_comment.back() != '\n') out += '\n';
  out += "# Note: PATH is set up by shell initialization (zsh/.zshrc or bash/rcfile)\n\n";
  out += "source " + shell_dq(hooks_dir / "common.sh") + "\n";
  out += "_quorvex_wrapped_name=\"" + std::string(binary) + "\"\n\n";
  out += "# Only application-launched sessions load the worktree's direnv environment, so a\n";
  out += "# shell that merely inherited worktree variables cannot change which program runs.\n";
  out += "if ! { " + std::string(pass_through) + "; }; then\n  quorvex_load_worktree_env\nfi\n\n";
  out += "REAL_BIN=\"$(find_real_binary \"" + std::string(binary) + "\")\"\n";
  out += "if [ -z \"$REAL_BIN\" ]; then\n  echo \"Quorvex: " + std::string(display_name) +
         " not found in PATH. Install it and ensure it is on PATH, then retry.\" >&2\n  exit 127\nfi\n\n";
  out += "# Outside an application-launched session behave exactly like the program.\n";
  out += "if " + std::string(pass_through) + "; then\n  quorvex_scrub_launch_only_env\n  exec \"$REAL_BIN\" \"$@\"\nfi\n\n";
  out += body;
  if (!body.empty() && body.back() != '\n') out += '\n';
  return out;
}

std::string session_end_trap_block(const fs::path& notify, std::string_view cleanup) {
  std::string out;
  out += "_quorvex_notify_session_end() {\n";
  out += "  " + shell_dq(notify) + " '{\"hook_event_name\":\"session_end\"}' >/dev/null 2>&1 </dev/null || true\n";
  out += "}\n";
  out += "_quorvex_on_exit() {\n  local status=$?\n";
  if (!cleanup.empty()) {
    out += cleanup;
    if (cleanup.back() != '\n') out += '\n';
  }
  out += "  _quorvex_notify_session_end\n  trap - EXIT\n  exit \"$status\"\n}\n";
  out += "trap _quorvex_on_exit EXIT\ntrap 'exit 130' INT\ntrap 'exit 143' TERM\n";
  return out;
}

}  // namespace qz_settings::shell_hooks
