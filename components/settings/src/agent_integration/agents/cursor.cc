// Cursor: entries merged into the user's global ~/.cursor/hooks.json, an
// adapter that calls the hook endpoint itself, and per-launch rules.
#include <cstdio>

#include "agent_integration/builders.h"
#include "settings/runtime_paths.h"
#include "settings/shell_hooks.h"
#include "support/text.h"
#include "util/fs.h"

namespace qz_settings::shell_hooks {
namespace {

constexpr std::string_view kManagedKeys[] = {
    "beforeSubmitPrompt", "stop",       "sessionStart", "sessionEnd",         "beforeShellExecution",
    "afterShellExecution", "beforeReadFile", "afterFileEdit", "preToolUse", "postToolUse",
    "postToolUseFailure", "afterAgentResponse", "afterAgentThought"};
constexpr std::string_view kRetiredKeys[] = {"beforeMCPExecution", "afterMCPExecution"};

std::optional<std::string> command_of(const util::Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto it = entry.find("command");
  if (it == entry.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool is_own_entry(const util::Json& entry) {
  auto command = command_of(entry);
  return command && command->find("cursor-notify.sh") != std::string::npos;
}

// An entry of an older release that called notify.sh directly.
bool is_legacy_entry(const util::Json& entry) {
  auto command = command_of(entry);
  if (!command) return false;
  std::string slashed = replace_all(*command, "\\", "/");
  return slashed.find("/.quorvex") != std::string::npos && slashed.find("/hooks/notify.sh") != std::string::npos &&
         slashed.find("cursor-notify.sh") == std::string::npos;
}

constexpr std::string_view kNotifyTemplate = R"SH(#!/bin/bash
# Quorvex hook adapter for Cursor (generated). Cursor may run hooks from a
# process without the terminal's environment, so routing comes from its JSON.
# Always ends with status 0.

input=""
[ -t 0 ] || input="$(cat)"

json_value() {
  local re="\"$1\"[[:space:]]*:[[:space:]]*\"([^\"]*)\""
  [[ "$input" =~ $re ]] && printf '%s' "${BASH_REMATCH[1]}"
}
json_first_element() {
  local re="\"$1\"[[:space:]]*:[[:space:]]*\\[[[:space:]]*\"([^\"]*)\""
  [[ "$input" =~ $re ]] && printf '%s' "${BASH_REMATCH[1]}"
}
first_of() {
  local key value
  for key in "$@"; do
    value="$(json_value "$key")"
    if [ -n "$value" ]; then printf '%s' "$value"; return 0; fi
  done
  return 0
}
json_escape() {
  local s="$1"
  s="${s//\\/\\\\}"
  s="${s//\"/\\\"}"
  s="${s//$'\r'/\\r}"
  s="${s//$'\t'/\\t}"
  s="${s//$'\n'/ }"
  printf '%s' "$s"
}

answer_session_start() {
  if [ "$event" = "sessionStart" ] && [ -n "${QUORVEX_CURSOR_SESSION_INSTRUCTIONS:-}" ]; then
    printf '{"continue":true,"additional_context":"%s"}\n' "$(json_escape "$QUORVEX_CURSOR_SESSION_INSTRUCTIONS")"
  fi
}

worktree="$(json_first_element workspace_roots)"
[ -n "$worktree" ] || worktree="$(json_first_element workspaceRoots)"
[ -n "$worktree" ] || worktree="${CURSOR_PROJECT_DIR:-}"
[ -n "$worktree" ] || worktree="${QUORVEX_WORKTREE_PATH:-}"
[ -n "$worktree" ] || worktree="${CLAUDE_PROJECT_DIR:-}"
[ -n "$worktree" ] || worktree="$(json_value cwd)"

raw_event="$(first_of hook_event_name hookEventName event_type type)"
[ -n "$raw_event" ] || exit 0
shopt -s nocasematch
case "$raw_event" in
  beforeSubmitPrompt) event="Start" ;;
  beforeShellExecution|preToolUse|afterShellExecution|beforeReadFile|afterFileEdit|postToolUse|postToolUseFailure|afterAgentThought)
    event="ToolActivity" ;;
  afterAgentResponse) event="AfterAgent" ;;
  stop) event="Stop" ;;
  sessionStart) event="sessionStart" ;;
  *) exit 0 ;;
esac
shopt -u nocasematch

terminal_id="${QUORVEX_TERMINAL_ID:-}"
if [ -z "$terminal_id" ] && [ -z "$worktree" ]; then
  answer_session_start
  exit 0
fi

session_id="$(first_of conversation_id conversationId session_id sessionID sessionId)"
generation_id="$(first_of generation_id generationId)"
event_id="$(first_of event_id eventId)"
[ -n "$event_id" ] || event_id="$generation_id"
turn_id="$(first_of turn_id turnId)"
[ -n "$turn_id" ] || turn_id="$generation_id"
excerpt="$(first_of prompt message text command)"

data_dir="${QZ_DIR:-$HOME/__QZ_DIR_NAME__}"
first_line() {
  local line=""
  [ -r "$1" ] || return 0
  IFS= read -r line < "$1"
  printf '%s' "${line%$'\r'}"
}
file_port() {
  local port
  port="$(first_line "$1")"
  [[ "$port" =~ ^[0-9]{1,5}$ ]] || return 0
  [ "$((10#$port))" -ge 1 ] && [ "$((10#$port))" -le 65535 ] && printf '%s' "$port"
}
valid_token() {
  [[ "$1" =~ ^[A-Za-z0-9._~+/=-]{1,512}$ ]] && printf '%s' "$1"
}
ports=()
tokens=()
add_candidate() {
  local known
  [[ "$1" =~ ^[0-9]+$ ]] || return 0
  for known in "${ports[@]}"; do [ "$known" = "$1" ] && return 0; done
  ports+=("$1")
  tokens+=("$(valid_token "$2")")
}
env_token="${QUORVEX_HOOK_TOKEN:-}"
shared_token="$(first_line "$data_dir/hook-token")"
instance="${QUORVEX_INSTANCE_ID:-}"
if [[ "$instance" =~ ^[0-9]+$ ]] && [ "$instance" -ge 1 ] 2>/dev/null && kill -0 "$instance" 2>/dev/null; then
  token="$(first_line "$data_dir/instances/$instance/hook-token")"
  [ -n "$token" ] || token="$env_token"
  add_candidate "$(file_port "$data_dir/instances/$instance/hook-port")" "$token"
fi
add_candidate "$(file_port "$data_dir/hook-port")" "$shared_token"
fallback_token="$env_token"
[ -n "$fallback_token" ] || fallback_token="$shared_token"
add_candidate "${QUORVEX_PORT:-}" "$fallback_token"
add_candidate "__QZ_HOOK_PORT__" "$fallback_token"

query=(--data-urlencode "eventType=$event" --data-urlencode "env=__QZ_ENV__" --data-urlencode "version=__QZ_VERSION__")
if [ -n "$terminal_id" ]; then
  query+=(--data-urlencode "terminalId=$terminal_id")
else
  query+=(--data-urlencode "worktreePath=$worktree")
fi
[ -n "$session_id" ] && query+=(--data-urlencode "sessionId=$session_id")
[ -n "$event_id" ] && query+=(--data-urlencode "eventId=$event_id")
[ -n "$turn_id" ] && query+=(--data-urlencode "turnId=$turn_id")
[ -n "$excerpt" ] && query+=(--data-urlencode "messageExcerpt=$excerpt")

for i in "${!ports[@]}"; do
  if [ -n "${tokens[$i]}" ]; then
    curl -q -fsS -G --noproxy '*' --connect-timeout 1 --max-time 2 \
      -K <(printf 'data-urlencode = "hookToken=%s"\n' "${tokens[$i]}") \
      "${query[@]}" "http://127.0.0.1:${ports[$i]}/hook" >/dev/null 2>&1 && break
  else
    curl -q -fsS -G --noproxy '*' --connect-timeout 1 --max-time 2 \
      "${query[@]}" "http://127.0.0.1:${ports[$i]}/hook" >/dev/null 2>&1 && break
  fi
done

answer_session_start
exit 0
)SH";

}  // namespace

std::optional<fs::path> cursor_hooks_path() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".cursor" / "hooks.json";
}

util::Json merge_cursor_hooks(util::Json document, const fs::path& cursor_notify) {
  if (!document.is_object()) document = util::Json::object();
  if (!document.contains("version")) document["version"] = 1;
  if (!document.contains("hooks")) document["hooks"] = util::Json::object();
  util::Json& hooks = document["hooks"];
  if (!hooks.is_object()) return document;
  util::Json own = {{"command", shell_dq(cursor_notify)}};

  for (std::string_view key : kRetiredKeys) {
    auto it = hooks.find(std::string(key));
    if (it == hooks.end() || !it->is_array()) continue;
    util::Json kept = util::Json::array();
    for (auto& entry : *it) {
      if (!is_own_entry(entry)) kept.push_back(entry);
    }
    if (kept.empty()) {
      hooks.erase(std::string(key));
    } else {
      *it = std::move(kept);
    }
  }

  for (std::string_view key_view : kManagedKeys) {
    std::string key(key_view);
    auto it = hooks.find(key);
    if (it == hooks.end()) {
      hooks[key] = util::Json::array({own});
      continue;
    }
    util::Json& value = *it;
    if (value.is_array()) {
      util::Json kept = util::Json::array();
      for (auto& entry : value) {
        if (!is_legacy_entry(entry)) kept.push_back(entry);
      }
      bool has_own = false;
      for (auto& entry : kept) has_own = has_own || is_own_entry(entry);
      if (!has_own) kept.push_back(own);
      value = std::move(kept);
    } else if (is_legacy_entry(value)) {
      value = util::Json::array({own});
    } else if (is_own_entry(value)) {
      value = util::Json::array({value});
    } else {
      value = util::Json::array({value, own});
    }
  }
  return document;
}

std::optional<std::string> build_cursor_hooks_content(const fs::path& cursor_notify) {
  util::Json document = util::Json::object();
  if (auto path = cursor_hooks_path()) {
    auto text = util::fs::read_to_string(*path);
    if (!text) {
      if (text.error().os_error() != ENOENT) {
        fmt::print(stderr, "[settings] Failed to read Cursor hooks \"{}\": {}\n", path->string(), text.error());
        return std::nullopt;
      }
    } else {
      auto parsed = util::json::parse(*text);
      if (!parsed) {
        fmt::print(stderr, "[settings] Failed to parse Cursor hooks \"{}\": {}\n", path->string(), parsed.error());
        return std::nullopt;
      }
      // The user's own hooks live here; a file that is not an object is not
      // ours to replace.
      if (!parsed->is_object()) {
        fmt::print(stderr, "[settings] Failed to parse Cursor hooks \"{}\": not a JSON object\n", path->string());
        return std::nullopt;
      }
      document = std::move(*parsed);
    }
  }
  return util::json::to_pretty(merge_cursor_hooks(std::move(document), cursor_notify));
}

std::string build_cursor_notify_script() {
  std::string out(kNotifyTemplate);
  out = replace_all(out, "__QZ_DIR_NAME__", kDataDirName);
  out = replace_all(out, "__QZ_HOOK_PORT__", std::to_string(kPreferredHookPort));
  out = replace_all(out, "__QZ_ENV__", kHookEnvName);
  out = replace_all(out, "__QZ_VERSION__", kHookVersion);
  return out;
}

std::string build_cursor_wrapper_script(const fs::path& hooks_dir) {
  std::string body = R"SH(# Each launch writes its own rules file, so that two launches in one worktree
# neither read nor delete each other's instructions.
_quorvex_cursor_rules_file=""
if [ -n "${QUORVEX_CURSOR_SESSION_INSTRUCTIONS:-}" ] && mkdir -p .cursor/rules 2>/dev/null; then
  _quorvex_cursor_candidate=".cursor/rules/quorvex-managed-$(quorvex_launch_key).mdc"
  if printf -- '---\ndescription: Quorvex session context\nalwaysApply: true\n---\n%s\n' \
       "$QUORVEX_CURSOR_SESSION_INSTRUCTIONS" > "$_quorvex_cursor_candidate" 2>/dev/null; then
    _quorvex_cursor_rules_file="$PWD/$_quorvex_cursor_candidate"
    quorvex_exclude_from_git "/.cursor/rules/quorvex-managed*.mdc"
  fi
fi

_quorvex_on_exit() {
  local status=$?
  [ -n "$_quorvex_cursor_rules_file" ] && [ -f "$_quorvex_cursor_rules_file" ] && rm -f "$_quorvex_cursor_rules_file"
  trap - EXIT
  exit "$status"
}
trap _quorvex_on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# QUORVEX_CURSOR_SESSION_INSTRUCTIONS stays: cursor-notify.sh answers it at sessionStart.
quorvex_run_child "$REAL_BIN" "$@"
CURSOR_EXIT=$?
exit "$CURSOR_EXIT"
)SH";
  return build_agent_wrapper(
      hooks_dir, "cursor-agent", "cursor-agent (Cursor CLI)",
      "# Quorvex wrapper for Cursor CLI\n"
      "# Hooks are installed to ~/.cursor/hooks.json (merged on app startup) as a fallback.\n"
      "# Primary delivery for hidden launch instructions is .cursor/rules/quorvex-managed-<launch>.mdc\n"
      "# (alwaysApply: true front matter), materialised from QUORVEX_CURSOR_SESSION_INSTRUCTIONS.\n",
      kStandardPassThrough, body);
}

}  // namespace qz_settings::shell_hooks
