// hooks/codex-tab-title.sh: a standalone Codex notify program that names the
// terminal window after the current task. Written byte for byte.
#include "agent_integration/builders.h"

namespace qz_settings::shell_hooks {
namespace {

constexpr std::string_view kScript = R"SH(#!/bin/bash
# Codex notify program: names the terminal window after the current task.
# Usage: notify = ["bash", "codex-tab-title.sh", "<optional delegate program>"]

state_dir="${CODEX_HOME:-$HOME/.codex}"
export CODEX_TAB_TITLE_STATE_FILE="${CODEX_TAB_TITLE_STATE_FILE:-$state_dir/tab-titles.json}"
export CODEX_TAB_TITLE_MAX_LEN="${CODEX_TAB_TITLE_MAX_LEN:-32}"
export CODEX_TAB_TITLE_MAX_WORDS="${CODEX_TAB_TITLE_MAX_WORDS:-6}"
export CODEX_TAB_TITLE_DEBUG="${CODEX_TAB_TITLE_DEBUG:-0}"
export CODEX_TAB_TITLE_DEBUG_FILE="${CODEX_TAB_TITLE_DEBUG_FILE:-$state_dir/tab-title-debug.log}"

log() {
  [ "$CODEX_TAB_TITLE_DEBUG" = "1" ] || return 0
  { printf '%s %s\n' "$(date '+%Y-%m-%dT%H:%M:%S%z')" "$1" >> "$CODEX_TAB_TITLE_DEBUG_FILE"; } 2>/dev/null
  return 0
}

is_json() { [[ "$1" =~ ^[[:space:]]*\{ ]]; }

input=""
delegate=""
for arg in "${1-}" "${2-}"; do
  [ -n "$arg" ] || continue
  if is_json "$arg"; then
    [ -n "$input" ] || input="$arg"
  elif [ -z "$delegate" ] && [ -x "$arg" ] && [ ! -d "$arg" ]; then
    delegate="$arg"
  fi
done
if [ -z "$input" ] && [ ! -t 0 ]; then
  input="$(cat)"
fi

if [ -n "$delegate" ]; then
  if [ -n "$input" ]; then "$delegate" "$input" || true; else "$delegate" || true; fi
fi

if [ -z "$input" ]; then
  log "skip:no_input"
  exit 0
fi
if ! command -v python3 >/dev/null 2>&1; then
  log "skip:no_python3"
  exit 0
fi

decision="$(printf '%s' "$input" | python3 -c '
import json, os, re, sys

def out(*parts):
    sys.stdout.write("\x01".join(p.replace("\x01", " ") for p in parts))
    sys.exit(0)

try:
    payload = json.loads(sys.stdin.read())
    if not isinstance(payload, dict):
        raise ValueError("not an object")
except Exception:
    out("skip:parse_error")

nested = payload.get("hook_event") if isinstance(payload.get("hook_event"), dict) else {}

def first_string(keys):
    for source in (payload, nested):
        for key in keys:
            value = source.get(key)
            if isinstance(value, str) and value.strip():
                return value
    return ""

def text_of_item(item):
    if isinstance(item, str):
        return item
    if isinstance(item, dict):
        for key in ("text", "content"):
            if isinstance(item.get(key), str):
                return item[key]
        if isinstance(item.get("content"), list):
            for part in reversed(item["content"]):
                if isinstance(part, str) and part.strip():
                    return part
                if isinstance(part, dict) and isinstance(part.get("text"), str) and part["text"].strip():
                    return part["text"]
    return ""

event = first_string(["type", "event_type", "hook_event_name", "event_name", "event", "name"])
thread = os.environ.get("CODEX_THREAD_ID", "") or first_string(["thread_id", "thread-id", "session_id", "session-id", "sessionId"])
message = ""
for key in ("input_messages", "input-messages", "inputMessages", "input", "messages"):
    items = payload.get(key)
    if isinstance(items, list) and items:
        for item in reversed(items):
            text = text_of_item(item)
            if text.strip():
                message = text
                break
        break
if not message:
    message = first_string(["last-assistant-message", "last_assistant_message", "lastAssistantMessage",
                            "assistant_message", "assistantMessage"])
message = message.replace("\t", " ").replace("\n", " ")

if not thread:
    out("skip:no_thread_id")
kind = re.sub(r"[_. ]", "-", event.lower())
if kind not in ("agent-turn-complete", "agentturncomplete", "after-agent", "afteragent", "after"):
    out("skip:event_mismatch")

default = "Codex"
max_len = int(os.environ.get("CODEX_TAB_TITLE_MAX_LEN") or 32)
max_words = int(os.environ.get("CODEX_TAB_TITLE_MAX_WORDS") or 6)

def derive(text):
    if not text.strip():
        return default
    text = re.sub(r"\s+", " ", text.replace("\n", " "))
    text = re.sub(r"`[^`]*`", "", text)
    text = re.sub(r"[^A-Za-z0-9 _\-/.]", " ", text).strip()
    steps = [
        r"^(?:sure|absolutely|certainly|okay|ok|got\s+it|sounds\s+good|of\s+course)[\s\W]+",
        r"^(?:here\s+is|here\s+are|here\s+s|i\s+can|i\s+will)[\s\W]+",
        r"^[_\-\s]+",
        r"^(?:please\s+)?(?:can|could|would|will|do)\s+you\s",
        r"^help\s+me\s(?:with\s)?",
        r"^i\s+(?:need|want)\s(?:you\s+to\s)?",
        r"^let\s*s\s",
    ]
    for step in steps:
        text = re.sub(step, "", text, count=1, flags=re.IGNORECASE).lstrip()
    text = re.split(r"[.?!;:](?=\s)| then | and then | but ", text, maxsplit=1)[0]
    text = text[: 2 * max_len]
    words, kept = text.split(), []
    for word in words:
        if len(kept) + 1 > max_words or len(" ".join(kept + [word])) > max_len:
            break
        kept.append(word)
    title = " ".join(kept) if kept else text
    title = title.strip()
    if len(title) > max_len:
        title = title[: max(1, max_len - 3)] + "..."
    return title or default

title = derive(message)
window = os.environ.get("ALACRITTY_WINDOW_ID", "")

def norm(text):
    return re.sub(r"\s+", " ", text).strip().lower()

try:
    state = {}
    try:
        with open(os.environ["CODEX_TAB_TITLE_STATE_FILE"]) as f:
            state = json.load(f)
        if not isinstance(state, dict):
            state = {}
    except Exception:
        state = {}
    windows = state.get("__window_titles") if isinstance(state.get("__window_titles"), dict) else {}
    thread_title = state.get(thread) if isinstance(state.get(thread), str) else ""
    baseline = (windows.get(window) if window and isinstance(windows.get(window), str) else "") or thread_title
    n = norm(title)
    noise = {"terminal", "bash", "zsh", "sh", "fish", "nu", "python", "node", "claude", "codex", "cursor", "gemini",
             "yes", "no", "ok", "okay", "done", "hi", "hello", "thanks", "thank you", "implemented", "summary",
             "findings", "analysis", "solution", "review", "approved", "fixed", "patched"}
    prefixes = ("short answer", "summary", "findings", "analysis", "solution", "review", "approval", "compliance",
                "spec review")
    if (not n or n == default.lower() or n in noise or n.startswith(prefixes) or title.startswith(("/", "./", "../"))
            or not re.search(r"[A-Za-z]", title)):
        out("skip:noise_or_default")
    if baseline and n == norm(baseline):
        out("skip:same_title")
    stop = {"and", "the", "for", "with", "that", "this", "from", "into", "over", "under", "fix", "update", "add",
            "set", "use", "run", "make", "help", "code", "task"}
    topics = lambda t: {w for w in re.findall(r"[a-z0-9]+", t.lower()) if len(w) > 2 and w not in stop}
    if thread_title and topics(title) & topics(thread_title):
        out("skip:same_topic")
except SystemExit:
    raise
except Exception:
    out("skip:state_eval_error")
out("apply", title, thread, window)
' 2>/dev/null)"

IFS=$'\x01' read -r -d '' verdict title thread window < <(printf '%s\0' "$decision")
if [ "$verdict" != "apply" ]; then
  log "${verdict:-skip:parse_error}"
  exit 0
fi

applied=0
reason="skip:title_apply_failed"
if [ -z "$window" ]; then
  reason="skip:title_apply_failed_no_window_id"
elif ! command -v alacritty >/dev/null 2>&1; then
  reason="skip:title_apply_failed_no_alacritty_binary"
else
  socket_args=()
  [ -n "${ALACRITTY_SOCKET:-}" ] && socket_args=(--socket "$ALACRITTY_SOCKET")
  if alacritty msg "${socket_args[@]}" --window-id "$window" config "window.title=$title" >/dev/null 2>&1 \
     || alacritty msg "${socket_args[@]}" config --window-id "$window" "window.title=$title" >/dev/null 2>&1; then
    applied=1
  fi
fi
if [ "$applied" = 0 ] && [ -w /dev/tty ]; then
  printf '\033]2;%s\007' "$title" > /dev/tty 2>/dev/null && applied=1
fi
if [ "$applied" = 0 ]; then
  log "$reason"
  exit 0
fi

mkdir -p "$(dirname "$CODEX_TAB_TITLE_STATE_FILE")" 2>/dev/null
TITLE="$title" THREAD="$thread" WINDOW="$window" python3 -c '
import json, os
path = os.environ["CODEX_TAB_TITLE_STATE_FILE"]
try:
    with open(path) as f:
        state = json.load(f)
    if not isinstance(state, dict):
        state = {}
except Exception:
    state = {}
state[os.environ["THREAD"]] = os.environ["TITLE"]
windows = state.get("__window_titles") if isinstance(state.get("__window_titles"), dict) else {}
if os.environ["WINDOW"]:
    windows[os.environ["WINDOW"]] = os.environ["TITLE"]
if windows:
    state["__window_titles"] = windows
else:
    state.pop("__window_titles", None)
with open(path + ".tmp", "w") as f:
    json.dump(state, f, sort_keys=True)
os.replace(path + ".tmp", path)
' 2>/dev/null && log "apply:title_set"
exit 0
)SH";

}  // namespace

std::string_view codex_tab_title_script() { return kScript; }

}  // namespace qz_settings::shell_hooks
