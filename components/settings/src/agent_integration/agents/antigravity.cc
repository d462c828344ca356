// Antigravity: a customization folder with hooks that run an adapter, which
// calls notify.sh, answers Antigravity, and hands over the launch's hidden
// instructions once per terminal.
#include "agent_integration/builders.h"
#include "agent_integration/files.h"
#include "support/text.h"

namespace qz_settings::shell_hooks::antigravity {
namespace {

constexpr std::string_view kInstructionsVariable = "QUORVEX_ANTIGRAVITY_SESSION_INSTRUCTIONS";

constexpr std::string_view kAdapterTemplate = R"SH(#!/bin/bash
# Quorvex hook adapter for Antigravity (generated). Antigravity runs it with the
# event name as argument and the event JSON on standard input, and acts on the
# JSON it prints.
notify=__QZ_NOTIFY__
event_name="${1-}"
[ -n "$event_name" ] || exit 0
input=""
[ -t 0 ] || input="$(cat)"
[ -n "$input" ] || input="{}"

case "$event_name" in
  PreInvocation) event="Start" ;;
  PostInvocation|PostToolUse) event="ToolActivity" ;;
  Stop) event="Stop" ;;
  *) event="$event_name" ;;
esac

# The payload and the worktree path, both through JSON::PP; the input reaches
# perl on standard input.
fields="$(printf '%s' "$input" | QZ_EVENT="$event" perl -MJSON::PP -e '
  local $/; my $raw = <STDIN>;
  my $j = JSON::PP->new->utf8->canonical;
  my $doc = eval { $j->decode($raw) };
  $doc = { raw_payload => do { my $t = $raw; utf8::decode($t); $t } } unless ref($doc) eq "HASH";
  $doc->{hook_event_name} = $ENV{QZ_EVENT};
  $doc->{hook_source} = "quorvex-antigravity";
  $doc->{sessionId} = $doc->{conversationId} if !exists $doc->{sessionId} && exists $doc->{conversationId};
  my $paths = $doc->{workspacePaths};
  my $first = (ref($paths) eq "ARRAY" && @$paths && defined $paths->[0] && !ref $paths->[0]) ? $paths->[0] : "";
  $doc->{cwd} = $first if !exists $doc->{cwd} && ref($paths) eq "ARRAY" && @$paths;
  my $cwd = (defined $doc->{cwd} && !ref $doc->{cwd} && $doc->{cwd} ne "") ? $doc->{cwd} : $first;
  utf8::encode($cwd);
  print $j->encode($doc), "\n", $cwd;' 2>/dev/null)"
payload=""
worktree=""
if [ -n "$fields" ]; then
  payload="${fields%%$'\n'*}"
  [ "$payload" != "$fields" ] && worktree="${fields#*$'\n'}"
fi
[ -n "$worktree" ] || worktree="${QUORVEX_WORKTREE_PATH:-}"

instructions="${__QZ_INSTRUCTIONS_VAR__:-}"
unset __QZ_INSTRUCTIONS_VAR__

data_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." 2>/dev/null && pwd -P)"

# True when the instructions have not been delivered to this terminal yet.
may_inject() {
  [ -n "$instructions" ] || return 1
  local key="${QUORVEX_TERMINAL_ID:-}"
  [ -n "$key" ] || key="$worktree"
  [ -n "$data_dir" ] && [ -n "$key" ] || return 0
  key="${key//[%]/%25}"
  key="${key//[\/]/%2F}"
  key="${key//[\\]/%5C}"
  key="${key//[:]/%3A}"
  local dir="$data_dir/antigravity-session-instructions-consumed"
  mkdir -p "$dir" 2>/dev/null || return 0
  ( set -o noclobber; : > "$dir/$key" ) 2>/dev/null
}

output=""
if [ -n "${QUORVEX_TERMINAL_ID:-}" ] || [ -n "$worktree" ]; then
  if [ "$event_name" = "PreInvocation" ]; then
    output="$(QUORVEX_WORKTREE_PATH="$worktree" "$notify" "$payload" 2>/dev/null)"
    if [ -z "$output" ] && may_inject; then output="$instructions"; fi
  else
    QUORVEX_WORKTREE_PATH="$worktree" "$notify" "$payload" >/dev/null 2>&1 || true
  fi
fi

case "$event_name" in
  PreInvocation)
    trimmed="${output#"${output%%[![:space:]]*}"}"
    trimmed="${trimmed%"${trimmed##*[![:space:]]}"}"
    if [ -z "$trimmed" ]; then
      printf '%s\n' '{"injectSteps":[]}'
    else
      printf '%s' "$trimmed" | perl -MJSON::PP -e '
        local $/; my $t = <STDIN>; utf8::decode($t);
        print JSON::PP->new->utf8->canonical->encode({injectSteps => [{ephemeralMessage => $t}]}), "\n";' 2>/dev/null \
        || printf '%s\n' '{"injectSteps":[]}'
    fi
    ;;
  PostInvocation) printf '%s\n' '{"injectSteps":[]}' ;;
  Stop) printf '%s\n' '{"decision":"allow"}' ;;
  *) printf '%s\n' '{}' ;;
esac
exit 0
)SH";

}  // namespace

std::string build_notify_script(const fs::path& notify) {
  std::string out = replace_all(kAdapterTemplate, "__QZ_NOTIFY__", shell_dq(notify));
  return replace_all(out, "__QZ_INSTRUCTIONS_VAR__", kInstructionsVariable);
}

fs::path customization_hooks_path(const fs::path& hooks_dir) {
  return hooks_dir / "antigravity-customization" / ".agents" / "hooks.json";
}

std::string build_hooks_content(const fs::path& adapter) {
  auto entry = [&](std::string_view event) {
    return util::Json{{"type", "command"}, {"command", shell_dq(adapter) + " " + std::string(event)}, {"timeout", 30}};
  };
  util::Json events = util::Json::object();
  events["PreInvocation"] = util::Json::array({entry("PreInvocation")});
  events["PostInvocation"] = util::Json::array({entry("PostInvocation")});
  events["PostToolUse"] =
      util::Json::array({util::Json{{"matcher", "*"}, {"hooks", util::Json::array({entry("PostToolUse")})}}});
  events["Stop"] = util::Json::array({entry("Stop")});
  return util::json::to_pretty(util::Json{{"quorvex", std::move(events)}});
}

std::string build_wrapper_script_for_binary(const fs::path& hooks_dir, std::string_view binary) {
  fs::path adapter = hooks_dir / "antigravity-notify.sh";
  std::string body = "_quorvex_agy_adapter=" + shell_dq(adapter) + "\n";
  body += "_quorvex_agy_customization_dir=" + shell_dq(hooks_dir / "antigravity-customization") + "\n";
  body += R"SH(
_quorvex_notify_session_end() {
  [ -x "$_quorvex_agy_adapter" ] || return 0
  QUORVEX_WORKTREE_PATH="${QUORVEX_WORKTREE_PATH:-$PWD}" "$_quorvex_agy_adapter" session_end </dev/null >/dev/null 2>&1 || true
}
_quorvex_on_exit() {
  local status=$?
  _quorvex_notify_session_end
  trap - EXIT
  exit "$status"
}
trap _quorvex_on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

quorvex_run_child "$REAL_BIN" --add-dir "$_quorvex_agy_customization_dir" "$@"
AGY_EXIT=$?
exit "$AGY_EXIT"
)SH";
  return build_agent_wrapper(hooks_dir, binary, "Antigravity CLI",
                             "# Quorvex wrapper for Antigravity CLI\n"
                             "# Adds the managed Quorvex customization directory and delegates to " +
                                 std::string(binary) + "\n",
                             kWorktreeAwarePassThrough, body);
}

util::Result<void> install_runtime_assets(const fs::path& hooks_dir, const fs::path& bin_dir, const fs::path& notify) {
  fs::path adapter = hooks_dir / "antigravity-notify.sh";
  QZ_TRY(write_file(adapter, build_notify_script(notify), kScriptMode));
  fs::path hooks = customization_hooks_path(hooks_dir);
  QZ_TRY(make_private_dir(hooks.parent_path()));
  QZ_TRY(write_file(hooks, build_hooks_content(adapter), kDataMode));
  for (std::string_view binary : {"agy", "antigravity"}) {
    QZ_TRY(write_file(bin_dir / binary, build_wrapper_script_for_binary(hooks_dir, binary), kScriptMode));
  }
  return {};
}

util::Result<bool> runtime_assets_are_stale(const fs::path& data_dir) {
  fs::path hooks_dir = data_dir / "hooks";
  fs::path adapter = hooks_dir / "antigravity-notify.sh";
  std::pair<fs::path, std::string> expected[] = {
      {adapter, build_notify_script(hooks_dir / "notify.sh")},
      {customization_hooks_path(hooks_dir), build_hooks_content(adapter)},
      {data_dir / "bin" / "agy", build_wrapper_script_for_binary(hooks_dir, "agy")},
      {data_dir / "bin" / "antigravity", build_wrapper_script_for_binary(hooks_dir, "antigravity")},
  };
  for (const auto& [path, text] : expected) {
    if (QZ_TRY(check_file(path, text, false)) == FileCheck::Stale) return true;
  }
  return false;
}

}  // namespace qz_settings::shell_hooks::antigravity
