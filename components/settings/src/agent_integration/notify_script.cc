// hooks/notify.sh: one agent event in, one canonical payload out to the hook
// endpoint (or the on-disk queue). The template gets the preferred port, the
// data directory's name and the alias lists by plain replacement.
#include <mutex>

#include "agent_integration/builders.h"
#include "hook_events/hook_event_aliases.h"
#include "settings/shell_hooks.h"
#include "support/text.h"

namespace qz_settings::shell_hooks {
namespace {

constexpr std::string_view kTemplate = R"SH(#!/bin/bash
# Quorvex hook notifier (generated at every start; local edits are replaced).
# Turns one agent event into the application's payload and delivers it to the
# hook endpoint on 127.0.0.1, queueing it on disk while the application cannot
# be reached. It prints nothing except the answers some agents wait for, and
# always ends with status 0.

export LC_ALL=C
qz_default_port="__QZ_HOOK_PORT__"

qz_self_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" 2>/dev/null && pwd -P)"
qz_data_dir=""
[ -n "$qz_self_dir" ] && qz_data_dir="$(dirname "$qz_self_dir")"

# ---- JSON helpers (the input reaches perl on standard input only) ----

read -r -d '' qz_perl_extract <<'QZ_PERL'
use strict;
use JSON::PP ();
local $/;
my $raw = <STDIN>;
$raw = '' unless defined $raw;
my $doc;
eval { $doc = JSON::PP->new->utf8->allow_nonref->decode($raw); 1 } or $doc = undef;
$doc = undef unless ref($doc) eq 'HASH';
sub text_of {
  my ($v) = @_;
  return undef if !defined $v || ref $v || $v eq '';
  my $t = "$v";
  utf8::encode($t);
  return $t;
}
sub at_path {
  my ($key) = @_;
  return undef unless $doc;
  my $node = $doc;
  for my $part (split /\./, $key, -1) {
    return undef unless ref($node) eq 'HASH' && exists $node->{$part};
    $node = $node->{$part};
  }
  return text_of($node);
}
sub first_path { for my $k (@_) { my $v = at_path($k); return $v if defined $v; } return ''; }
sub first_top {
  return '' unless $doc;
  for my $k (@_) { next unless exists $doc->{$k}; my $v = text_of($doc->{$k}); return $v if defined $v; }
  return '';
}
sub searched { my ($key) = @_; return $1 if $raw =~ /"\Q$key\E"\s*:\s*"([^"]*)"/; return ''; }
sub truthy {
  my ($v) = @_;
  return 0 unless defined $v;
  return $v ? 1 : 0 if ref($v) eq 'JSON::PP::Boolean';
  return 0 if ref $v;
  my $s = lc "$v";
  $s =~ s/^\s+|\s+$//g;
  return ($s eq '1' || $s eq 'true' || $s eq 'yes') ? 1 : 0;
}
sub task_running {
  my ($t) = @_;
  return 0 unless ref($t) eq 'HASH';
  for my $k (qw(status state phase)) {
    my $v = $t->{$k};
    next if !defined $v || ref $v;
    my $s = lc "$v";
    $s =~ s/^\s+|\s+$//g;
    return 1 if $s =~ /^(?:running|active|pending|busy|in(?:|_|-| )progress)$/;
  }
  for my $k (qw(running active pending in_progress inProgress is_running isRunning)) {
    return 1 if truthy($t->{$k});
  }
  return 0;
}
sub background_running {
  return 0 unless $doc;
  my $tasks = ref($doc->{background_tasks}) eq 'ARRAY' ? $doc->{background_tasks}
            : ref($doc->{backgroundTasks}) eq 'ARRAY' ? $doc->{backgroundTasks} : undef;
  return 0 unless $tasks;
  for my $t (@$tasks) {
    return 1 if task_running($t) || (ref($t) eq 'HASH' && task_running($t->{task}));
  }
  return 0;
}
my @out = (
  first_top('thread-id', 'thread_id'),
  first_path('claudeSessionId', 'metadata.claudeSessionId', 'codexSessionId', 'metadata.codexSessionId',
             'session-id', 'session_id', 'conversation_id', 'sessionID', 'sessionId'),
  first_top('hook_event_name', 'hookEventName', 'hookEvent', 'event_name', 'eventType', 'event_type', 'event', 'name'),
  first_top('type'),
  first_top('toolName', 'tool_name', 'name'),
  first_path('item.type'),
  first_path('item.name'),
  first_top('hook_event_name', 'hookEventName'),
  first_top('tool_name', 'toolName'),
  first_top('messageExcerpt', 'message_excerpt', 'last-assistant-message', 'last_assistant_message', 'message', 'title'),
  first_top('prompt'),
  first_top('sourcePayload', 'source_payload'),
  background_running() ? '1' : '',
  searched('cwd'),
  searched('event_id'), searched('eventId'),
  searched('turn-id'), searched('turn_id'), searched('turnId'),
  searched('hook_source'), searched('hookSource'),
);
for my $v (@out) { $v =~ s/\0//g; print $v, "\0"; }
QZ_PERL

read -r -d '' qz_perl_payload <<'QZ_PERL'
use strict;
use JSON::PP ();
use Encode ();
local $/;
my $in = <STDIN>;
$in = '' unless defined $in;
my @f = split /\0/, $in, -1;
my $json = JSON::PP->new->utf8->allow_nonref;
my (@parts, $background);
while (@f >= 2) {
  my ($k, $v) = splice(@f, 0, 2);
  if ($k eq 'backgroundWork') { $background = 1 if $v eq '1'; next; }
  next if $v eq '';
  $v = Encode::decode('UTF-8', $v);
  $v =~ s/\n/ /g;
  push @parts, $json->encode($k) . ':' . $json->encode($v);
}
push @parts, '"backgroundWork":true' if $background;
print '{', join(',', @parts), '}';
QZ_PERL

read -r -d '' qz_perl_deferred_answer <<'QZ_PERL'
use strict;
use JSON::PP ();
use Fcntl qw(O_WRONLY O_CREAT O_EXCL);
my $expected = $ENV{QUORVEX_CLAUDE_DEFERRED_USER_INPUT_REQUEST_ID};
exit 0 if !defined $expected || $expected eq '';
local $/;
my $raw = <STDIN>;
my $j = JSON::PP->new->utf8->allow_nonref;
my ($hook, $answer);
eval { $hook = $j->decode(defined $raw ? $raw : ''); 1 } or exit 0;
eval { $answer = $j->decode($ENV{QUORVEX_CLAUDE_DEFERRED_USER_INPUT_ANSWER}); 1 } or exit 0;
exit 0 unless ref($hook) eq 'HASH' && ref($answer) eq 'HASH';
sub first_scalar {
  my ($h, @keys) = @_;
  return undef unless ref($h) eq 'HASH';
  for my $k (@keys) { my $v = $h->{$k}; next if !defined $v || ref $v || $v eq ''; return "$v"; }
  return undef;
}
my $tool_input = ref($hook->{tool_input}) eq 'HASH' ? $hook->{tool_input}
               : ref($hook->{toolInput}) eq 'HASH' ? $hook->{toolInput} : {};
my $id = first_scalar($hook, qw(tool_use_id toolUseId request_id requestId id));
$id = first_scalar($tool_input, qw(request_id requestId id)) unless defined $id;
my $canonical = JSON::PP->new->utf8->canonical->allow_nonref;
my $expected_text = $expected;
utf8::decode($expected_text);
my $matches = defined $id && $id eq $expected_text;
if (!$matches && exists $tool_input->{questions} && exists $answer->{questions}) {
  $matches = $canonical->encode($tool_input->{questions}) eq $canonical->encode($answer->{questions});
}
exit 0 unless $matches;
my $dir = $ENV{QUORVEX_CLAUDE_DEFERRED_USER_INPUT_CONSUME_DIR};
exit 0 if !defined $dir || $dir eq '';
sub part { my ($s) = @_; $s = '' unless defined $s; $s =~ s/[^A-Za-z0-9_.-]/_/g; $s = substr($s, 0, 160); return $s eq '' ? 'empty' : $s; }
my $name = part($ENV{QUORVEX_CLAUDE_DEFERRED_USER_INPUT_PARENT_PID}) . '.' . part($expected);
sysopen(my $fh, "$dir/$name", O_WRONLY | O_CREAT | O_EXCL, 0600) or exit 0;
close $fh;
print $canonical->encode({hookSpecificOutput => {hookEventName => 'PreToolUse', permissionDecision => 'allow', updatedInput => $answer}});
QZ_PERL

# ---- input ----

qz_json_line_re=$'(^|\n)[[:space:]]*[{]'
qz_arg="${1-}"
qz_input=""
if [ -n "$qz_arg" ] && [[ "$qz_arg" =~ $qz_json_line_re ]]; then
  qz_input="$qz_arg"
else
  [ -t 0 ] || qz_input="$(cat)"
  if [ -z "$qz_input" ] && [ -n "$qz_arg" ]; then qz_input="$qz_arg"; fi
fi

qz_fields=()
while IFS= read -r -d '' qz_field; do
  qz_fields+=("$qz_field")
done < <(printf '%s' "$qz_input" | perl -e "$qz_perl_extract" 2>/dev/null)
qz_payload_thread="${qz_fields[0]-}"
qz_payload_session="${qz_fields[1]-}"
qz_raw_event="${qz_fields[2]-}"
qz_top_type="${qz_fields[3]-}"
qz_tool_name="${qz_fields[4]-}"
qz_item_type="${qz_fields[5]-}"
qz_item_name="${qz_fields[6]-}"
qz_gate_event="${qz_fields[7]-}"
qz_gate_tool="${qz_fields[8]-}"
qz_excerpt="${qz_fields[9]-}"
qz_prompt="${qz_fields[10]-}"
qz_source_string="${qz_fields[11]-}"
qz_background="${qz_fields[12]-}"
qz_cwd="${qz_fields[13]-}"
qz_event_id="${qz_fields[14]-}"
[ -n "$qz_event_id" ] || qz_event_id="${qz_fields[15]-}"
qz_turn_id="${qz_fields[16]-}"
[ -n "$qz_turn_id" ] || qz_turn_id="${qz_fields[17]-}"
[ -n "$qz_turn_id" ] || qz_turn_id="${qz_fields[18]-}"
qz_hook_source="${qz_fields[19]-}"
[ -n "$qz_hook_source" ] || qz_hook_source="${qz_fields[20]-}"
qz_hook_source="${qz_hook_source,,}"

# ---- identity ----

qz_terminal_id="${QUORVEX_TERMINAL_ID:-}"
qz_grok=0
[ -n "${GROK_HOOK_EVENT:-}" ] && qz_grok=1
qz_worktree="${QUORVEX_WORKTREE_PATH:-}"
if [ -z "$qz_worktree" ] && [ "$qz_grok" = 1 ]; then qz_worktree="${GROK_WORKSPACE_ROOT:-}"; fi
[ -n "$qz_worktree" ] || qz_worktree="${CLAUDE_PROJECT_DIR:-}"
[ -n "$qz_worktree" ] || qz_worktree="$qz_cwd"
if [ -n "$qz_worktree" ] && [ -d "$qz_worktree" ]; then
  qz_physical="$(cd "$qz_worktree" 2>/dev/null && pwd -P)"
  [ -n "$qz_physical" ] && qz_worktree="$qz_physical"
fi

qz_thread="$qz_payload_thread"
[ -n "$qz_thread" ] || qz_thread="${CODEX_THREAD_ID:-}"
if [ "$qz_grok" = 1 ]; then
  qz_session="${GROK_SESSION_ID:-}"
  [ -n "$qz_session" ] || qz_session="${CLAUDE_SESSION_ID:-}"
else
  qz_session="${CLAUDE_SESSION_ID:-}"
fi
[ -n "$qz_session" ] || qz_session="$qz_thread"
[ -n "$qz_session" ] || qz_session="$qz_payload_session"

[ -n "$qz_event_id" ] || qz_event_id="$qz_turn_id"
if [ -z "$qz_event_id" ]; then
  qz_now="$(date +%s%N 2>/dev/null)"
  [[ "$qz_now" =~ ^[0-9]+$ ]] || qz_now="$(date +%s)"
  qz_event_id="$qz_now-$$-$RANDOM"
fi

[ -z "$qz_terminal_id" ] && [ -z "$qz_worktree" ] && exit 0

# ---- event type ----

qz_event="$qz_raw_event"
[ -n "$qz_event" ] || qz_event="${GROK_HOOK_EVENT:-}"
[ -n "$qz_event" ] || qz_event="$qz_top_type"

qz_from_watcher=0
[ "$qz_hook_source" = "quorvex-codex-watcher" ] && qz_from_watcher=1
qz_watcher_active=0
if [ "${QUORVEX_CODEX_WATCHER_ACTIVE:-}" = "1" ] && [ -n "${CODEX_TUI_SESSION_LOG_PATH:-}" ] && [ -f "$CODEX_TUI_SESSION_LOG_PATH" ]; then
  qz_watcher_active=1
fi
qz_direct_completion=0
qz_session_end_fallback=0

shopt -s nocasematch
case "$qz_event" in
  PreToolUse|pre_tool_use|pre-tool-use|pre.tool.use)
    case "$qz_tool_name" in
      AskUser|ask_user|AskUserQuestion|ask_user_question|request_user_input) qz_event="UserInputRequested" ;;
    esac
    ;;
esac
# A Codex sub-agent thread must not complete the root turn.
if [ -n "${CODEX_THREAD_ID:-}" ] && [ -n "$qz_payload_thread" ] && [ "$CODEX_THREAD_ID" != "$qz_payload_thread" ]; then
  case "$qz_event" in
    after_agent|after-agent|after.agent|afteragent|after|AfterAgent|\
    agent_turn_complete|agent-turn-complete|agent.turn.complete|agent_turn_completed|agent-turn-completed|agent.turn.completed|\
    user_input_requested|user-input-requested|user.input.requested|userinputrequested|UserInputRequested|\
    plan_mode_prompt|plan-mode-prompt|plan.mode.prompt|planmodeprompt|PlanModePrompt)
      qz_event="SubagentStop" ;;
  esac
fi
case "$qz_event" in
  turn_complete|turn-complete|turn.complete|turn_completed|turn-completed|turn.completed|\
  task_complete|task-complete|task.complete|task_completed|task-completed|task.completed)
    qz_event="ToolActivity" ;;
  agent_turn_complete|agent-turn-complete|agent.turn.complete|agent_turn_completed|agent-turn-completed|agent.turn.completed)
    if [ "$qz_from_watcher" = 1 ] || [ "$qz_background" = 1 ]; then
      qz_event="ToolActivity"
    else
      qz_event="AfterAgent"
      qz_direct_completion=1
    fi
    ;;
esac
if [ "$qz_watcher_active" = 1 ]; then
  case "$qz_event" in
    after_agent|after-agent|after.agent|afteragent|after|AfterAgent) qz_direct_completion=1 ;;
    session_end|session.end|sessionend|sessionEnd|SessionEnd) qz_event="session_end"; qz_session_end_fallback=1 ;;
  esac
fi
case "$qz_event" in
  session_start|session-start|session.start|sessionstart|sessionStart|SessionStart|on_session_start|on_session_reset)
    qz_event="sessionStart" ;;
  session_end|session-end|session.end|sessionend|sessionEnd|SessionEnd)
    qz_event="session_end" ;;
esac
case "$qz_event" in
  __QZ_START_ALIASES__) qz_event="Start" ;;
  __QZ_STOP_ALIASES__) qz_event="Stop" ;;
  __QZ_TURN_COMPLETE_ALIASES__) qz_event="TurnComplete" ;;
  __QZ_PERMISSION_ALIASES__) qz_event="PermissionRequest" ;;
  __QZ_USER_INPUT_ALIASES__) qz_event="UserInputRequested" ;;
  __QZ_PLAN_MODE_ALIASES__) qz_event="PlanModePrompt" ;;
  __QZ_SUBAGENT_STOP_ALIASES__) qz_event="SubagentStop" ;;
  __QZ_TOOL_ACTIVITY_ALIASES__) qz_event="ToolActivity" ;;
esac
shopt -u nocasematch
if [ "$qz_event" = "item.completed" ] && [ "$qz_item_type" = "function_call" ] && [ "$qz_item_name" = "request_user_input" ]; then
  qz_event="PermissionRequest"
fi
if [ "$qz_watcher_active" = 1 ] && [ "$qz_from_watcher" = 0 ] && [ "$qz_session_end_fallback" = 0 ] \
   && [ "$qz_direct_completion" = 0 ] && [ "$qz_event" = "Stop" ]; then
  qz_event="SubagentStop"
fi
case "$qz_event" in
  after_agent|after-agent|after.agent|afteragent|after|AfterAgent) qz_event="AfterAgent" ;;
esac
qz_background_flag=""
if [ "$qz_event" = "Stop" ] || [ "$qz_event" = "stop" ]; then
  [ "$qz_background" = 1 ] && qz_background_flag=1
fi

# ---- pending branch rename, answered to Antigravity on its first prompt ----

if [ "$qz_event" = "Start" ] && [ "$qz_grok" = 0 ] && [ "$qz_hook_source" = "quorvex-antigravity" ] \
   && [ -n "$qz_worktree" ] && [ -n "$qz_data_dir" ]; then
  qz_encoded="${qz_worktree//[%]/%25}"
  qz_encoded="${qz_encoded//[\/]/%2F}"
  qz_encoded="${qz_encoded//[\\]/%5C}"
  qz_encoded="${qz_encoded//[:]/%3A}"
  qz_marker="$qz_data_dir/pending-renames/$qz_encoded"
  qz_pending_branch=""
  [ -r "$qz_marker.branch" ] && IFS= read -r qz_pending_branch < "$qz_marker.branch"
  qz_pending_branch="${qz_pending_branch%$'\r'}"
  qz_current_branch="$(git -C "$qz_worktree" branch --show-current 2>/dev/null)"
  if [ -n "$qz_pending_branch" ] && [ "$qz_pending_branch" = "$qz_current_branch" ] \
     && [[ "${qz_current_branch,,}" == qz-* ]] && mv "$qz_marker" "$qz_marker.consumed.$$" 2>/dev/null; then
    cat "$qz_marker.consumed.$$" 2>/dev/null
    rm -f "$qz_marker.consumed.$$"
  elif [ -n "$qz_pending_branch" ] && [ -n "$qz_current_branch" ] \
       && { [ "$qz_current_branch" != "$qz_pending_branch" ] || [[ "${qz_current_branch,,}" != qz-* ]]; }; then
    rm -f "$qz_marker" "$qz_marker.branch" "$qz_marker.rule"
  fi
fi

case "$qz_event" in
  Start|Stop|AfterAgent|TurnComplete|PermissionRequest|UserInputRequested|PlanModePrompt|SubagentStop|ToolActivity|sessionStart|session_end) ;;
  *) exit 0 ;;
esac

# ---- deferred user-input gate (Claude Code in an application chat) ----
# A hook that merely exits would let Claude go on before the user answered;
# "defer" pauses it until the saved answer comes back.

if [ "${QUORVEX_CLAUDE_DEFER_USER_INPUT:-}" = "1" ] \
   && { [ "$qz_gate_event" = "PreToolUse" ]; } \
   && { [ "$qz_gate_tool" = "AskUserQuestion" ] || [ "$qz_gate_tool" = "request_user_input" ]; }; then
  if [ -n "${QUORVEX_CLAUDE_DEFERRED_USER_INPUT_ANSWER:-}" ] && [ -n "${QUORVEX_CLAUDE_DEFERRED_USER_INPUT_REQUEST_ID:-}" ] \
     && [ -n "$qz_data_dir" ]; then
    qz_consume_dir="$qz_data_dir/claude-deferred-user-input-consumed"
    mkdir -p "$qz_consume_dir" 2>/dev/null
    chmod 700 "$qz_consume_dir" 2>/dev/null
    qz_decision="$(printf '%s' "$qz_input" | QUORVEX_CLAUDE_DEFERRED_USER_INPUT_CONSUME_DIR="$qz_consume_dir" \
      QUORVEX_CLAUDE_DEFERRED_USER_INPUT_PARENT_PID="$PPID" perl -e "$qz_perl_deferred_answer" 2>/dev/null)"
    if [ -n "$qz_decision" ]; then
      printf '%s\n' "$qz_decision"
      exit 0
    fi
  fi
  printf '%s\n' '{"hookSpecificOutput":{"hookEventName":"PreToolUse","permissionDecision":"defer","permissionDecisionReason":"Waiting for Quorvex user input."}}'
  exit 0
fi

[ -z "$qz_terminal_id" ] && [ -z "$qz_worktree" ] && exit 0

# ---- payload ----

[ -n "$qz_excerpt" ] || { [ "$qz_event" = "Start" ] && qz_excerpt="$qz_prompt"; }

qz_source_payload=""
case "$qz_event" in
  PermissionRequest|UserInputRequested|PlanModePrompt)
    if [[ "$qz_input" =~ $qz_json_line_re ]]; then
      qz_candidate="$qz_source_string"
      [ -n "$qz_candidate" ] || qz_candidate="$qz_input"
      qz_limit="${QUORVEX_HOOK_MAX_SOURCE_PAYLOAD_BYTES:-32768}"
      [[ "$qz_limit" =~ ^[0-9]{1,12}$ ]] || qz_limit=32768
      [ "${#qz_candidate}" -le "$((10#$qz_limit))" ] && qz_source_payload="$qz_candidate"
    fi
    ;;
esac

qz_payload="$(printf '%s\0' \
  terminalId "$qz_terminal_id" \
  worktreePath "$qz_worktree" \
  eventType "$qz_event" \
  sessionId "$qz_session" \
  eventId "$qz_event_id" \
  turnId "$qz_turn_id" \
  env "${QUORVEX_ENV:-}" \
  version "${QUORVEX_HOOK_VERSION:-}" \
  messageExcerpt "$qz_excerpt" \
  sourcePayload "$qz_source_payload" \
  backgroundWork "$qz_background_flag" | perl -e "$qz_perl_payload" 2>/dev/null)"
[ -n "$qz_payload" ] || exit 0

# ---- delivery ----

qz_root="$qz_data_dir"
[ -n "$qz_root" ] || qz_root="$HOME/__QZ_DIR_NAME__"
qz_queue="$qz_root/hook-queue"
mkdir -p "$qz_queue" 2>/dev/null
chmod 700 "$qz_queue" 2>/dev/null

qz_first_line() {
  local line=""
  [ -r "$1" ] || return 0
  IFS= read -r line < "$1"
  line="${line%$'\r'}"
  printf '%s' "$line"
}
qz_file_port() {
  local port
  port="$(qz_first_line "$1")"
  [[ "$port" =~ ^[0-9]{1,5}$ ]] || return 0
  [ "$((10#$port))" -ge 1 ] && [ "$((10#$port))" -le 65535 ] && printf '%s' "$port"
}
qz_token_of() {
  local token="$1"
  [[ "$token" =~ ^[A-Za-z0-9._~+/=-]{1,512}$ ]] && printf '%s' "$token"
}

qz_ports=()
qz_tokens=()
qz_add_candidate() {
  local port="$1" known
  [[ "$port" =~ ^[0-9]+$ ]] || return 0
  for known in "${qz_ports[@]}"; do
    [ "$known" = "$port" ] && return 0
  done
  qz_ports+=("$port")
  qz_tokens+=("$(qz_token_of "$2")")
}

qz_env_token="${QUORVEX_HOOK_TOKEN:-}"
qz_shared_token="$(qz_first_line "$qz_root/hook-token")"
qz_instance="${QUORVEX_INSTANCE_ID:-}"
if [[ "$qz_instance" =~ ^[0-9]+$ ]] && [ "$qz_instance" -ge 1 ] 2>/dev/null && kill -0 "$qz_instance" 2>/dev/null; then
  qz_token="$(qz_first_line "$qz_root/instances/$qz_instance/hook-token")"
  [ -n "$qz_token" ] || qz_token="$qz_env_token"
  qz_add_candidate "$(qz_file_port "$qz_root/instances/$qz_instance/hook-port")" "$qz_token"
fi
qz_add_candidate "$(qz_file_port "$qz_root/hook-port")" "$qz_shared_token"
qz_fallback_token="$qz_env_token"
[ -n "$qz_fallback_token" ] || qz_fallback_token="$qz_shared_token"
qz_add_candidate "${QUORVEX_PORT:-}" "$qz_fallback_token"
qz_add_candidate "$qz_default_port" "$qz_fallback_token"

# POSTs a payload (standard input) to one port. The token travels as the
# body's first key, never on the command line. Proxies and ~/.curlrc are
# ignored.
qz_post() {
  local port="$1" token="$2"
  if [ -n "$token" ]; then
    { printf '{"hookToken":"%s",' "$token"; tail -c +2; } | curl -q -fsS --noproxy '*' -X POST "http://127.0.0.1:$port/hook" \
      -H "Content-Type: application/json" --connect-timeout 0.5 --max-time 1 \
      --data-binary @- >/dev/null 2>&1
  else
    curl -q -fsS --noproxy '*' -X POST "http://127.0.0.1:$port/hook" \
      -H "Content-Type: application/json" --connect-timeout 0.5 --max-time 1 \
      --data-binary @- >/dev/null 2>&1
  fi
}

# Delivers the file (or the current payload when none is given) to the first
# candidate that takes it; three tries per candidate.
qz_dispatch() {
  local file="$1" i attempt
  for i in "${!qz_ports[@]}"; do
    for attempt in 1 2 3; do
      if [ -n "$file" ]; then
        qz_post "${qz_ports[$i]}" "${qz_tokens[$i]}" < "$file" && return 0
      else
        printf '%s' "$qz_payload" | qz_post "${qz_ports[$i]}" "${qz_tokens[$i]}" && return 0
      fi
      [ "$attempt" -lt 3 ] && sleep 0.05
    done
  done
  return 1
}

qz_mtime() {
  local t
  t="$(stat -c %Y "$1" 2>/dev/null)"
  [[ "$t" =~ ^[0-9]+$ ]] || t="$(stat -f %m "$1" 2>/dev/null)"
  [[ "$t" =~ ^[0-9]+$ ]] && printf '%s' "$t"
}

qz_lock="$qz_queue/.drain-lock"
if [ -d "$qz_lock" ]; then
  qz_lock_time="$(qz_mtime "$qz_lock")"
  if [ -n "$qz_lock_time" ] && [ "$(( $(date +%s) - qz_lock_time ))" -gt 30 ]; then
    rmdir "$qz_lock" 2>/dev/null || rm -rf "$qz_lock" 2>/dev/null
  fi
fi
qz_route_re='"(terminalId|worktreePath)"[[:space:]]*:[[:space:]]*"[^"]+'
if mkdir "$qz_lock" 2>/dev/null; then
  qz_count=0
  for qz_entry in "$qz_queue"/*.event; do
    [ "$qz_count" -ge 10 ] && break
    [ -f "$qz_entry" ] && [ ! -L "$qz_entry" ] || break
    qz_entry_text="$(cat "$qz_entry" 2>/dev/null)"
    if [ -z "$qz_entry_text" ] || ! [[ "$qz_entry_text" =~ $qz_route_re ]]; then
      rm -f "$qz_entry"
      qz_count=$((qz_count + 1))
      continue
    fi
    if qz_dispatch "$qz_entry"; then
      rm -f "$qz_entry"
      qz_count=$((qz_count + 1))
    else
      break
    fi
  done
  rmdir "$qz_lock" 2>/dev/null
fi

qz_dispatch "" && exit 0

qz_key="${qz_event_id//[^A-Za-z0-9._-]/_}"
qz_key="${qz_key:0:160}"
[ -n "$qz_key" ] || qz_key="event-$$-$RANDOM"
qz_now="$(date +%s%N 2>/dev/null)"
[[ "$qz_now" =~ ^[0-9]+$ ]] || qz_now="$(date +%s)"
qz_entry="$qz_queue/$qz_key-$qz_now-$$-$RANDOM.event"
qz_tmp="$qz_entry.tmp.$$"
if ( umask 077 && printf '%s' "$qz_payload" > "$qz_tmp" ) 2>/dev/null; then
  chmod 600 "$qz_tmp" 2>/dev/null
  mv -f "$qz_tmp" "$qz_entry" 2>/dev/null || rm -f "$qz_tmp" 2>/dev/null
fi
exit 0
)SH";

// The aliases of one kind as the alternatives of a shell `case` pattern.
std::string case_pattern(hook_events::CanonicalHookEvent kind) {
  std::string out;
  for (std::string_view alias : hook_events::aliases_for(kind)) {
    if (!out.empty()) out += '|';
    out += alias;
  }
  return out;
}

}  // namespace

std::string build_notify_script() {
  static const std::string text = [] {
    std::string out(kTemplate);
    out = replace_all(out, "__QZ_HOOK_PORT__", std::to_string(kPreferredHookPort));
    out = replace_all(out, "__QZ_DIR_NAME__", kDataDirName);
    using hook_events::CanonicalHookEvent;
    constexpr std::pair<std::string_view, CanonicalHookEvent> kLists[] = {
        {"__QZ_START_ALIASES__", CanonicalHookEvent::Start},
        {"__QZ_STOP_ALIASES__", CanonicalHookEvent::Stop},
        {"__QZ_TURN_COMPLETE_ALIASES__", CanonicalHookEvent::TurnComplete},
        {"__QZ_PERMISSION_ALIASES__", CanonicalHookEvent::PermissionRequest},
        {"__QZ_USER_INPUT_ALIASES__", CanonicalHookEvent::UserInputRequested},
        {"__QZ_PLAN_MODE_ALIASES__", CanonicalHookEvent::PlanModePrompt},
        {"__QZ_SUBAGENT_STOP_ALIASES__", CanonicalHookEvent::SubagentStop},
        {"__QZ_TOOL_ACTIVITY_ALIASES__", CanonicalHookEvent::ToolActivity},
    };
    for (const auto& [placeholder, kind] : kLists) out = replace_all(out, placeholder, case_pattern(kind));
    return out;
  }();
  return text;
}

}  // namespace qz_settings::shell_hooks
