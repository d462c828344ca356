// Hermes: a temporary sitecustomize.py on PYTHONPATH patches the plugin hook
// dispatch of every Hermes process so that each hook call reports an event.
#include "agent_integration/builders.h"
#include "settings/shell_hooks.h"
#include "support/text.h"

namespace qz_settings::shell_hooks::hermes {
namespace {

constexpr std::string_view kBody = R"SH(_quorvex_hermes_notify="__QUORVEX_HERMES_NOTIFY__"
_quorvex_hermes_id_re='^[0-9]{8}_[0-9]{6}_[0-9a-fA-F]{6}([0-9a-fA-F]{2})?$'

# The session id of a resume, for the events of this launch.
_quorvex_hermes_prev=""
for _quorvex_arg in "$@"; do
  _quorvex_candidate=""
  case "$_quorvex_arg" in
    --resume=*) _quorvex_candidate="${_quorvex_arg#--resume=}" ;;
    *) if [ "$_quorvex_hermes_prev" = "--resume" ] || [ "$_quorvex_hermes_prev" = "-r" ]; then
         _quorvex_candidate="$_quorvex_arg"
       fi ;;
  esac
  if [ -n "$_quorvex_candidate" ] && [[ "$_quorvex_candidate" =~ $_quorvex_hermes_id_re ]]; then
    export QUORVEX_HERMES_RESUME_SESSION_ID="$_quorvex_candidate"
  fi
  _quorvex_hermes_prev="$_quorvex_arg"
done

_quorvex_hermes_python="$(command -v python3 2>/dev/null || command -v python 2>/dev/null)"

# Older releases wrote hook blocks into the user's configuration; drop them.
# The file is replaced only when its text changed, through its symlinks and
# with its mode kept; one that cannot be read is left alone.
_quorvex_hermes_config="${HERMES_HOME:-$HOME/.hermes}/config.yaml"
if [ -f "$_quorvex_hermes_config" ] && [ -n "$_quorvex_hermes_python" ]; then
  QUORVEX_HERMES_CONFIG="$_quorvex_hermes_config" "$_quorvex_hermes_python" - <<'QZ_PY' >/dev/null 2>&1 || true
import os, re, stat, tempfile
path = os.path.realpath(os.environ["QUORVEX_HERMES_CONFIG"])
with open(path, "r", encoding="utf-8") as f:
    text = f.read()
lines = text.splitlines(keepends=True)
kept, skipping = [], False
for line in lines:
    if not skipping and "# BEGIN Quorvex-managed Hermes hook" in line:
        skipping = True
        continue
    if skipping:
        if "# END Quorvex-managed Hermes hook" in line:
            skipping = False
        continue
    kept.append(line)
if skipping:
    kept = lines
key_re = re.compile(r"^  ([A-Za-z0-9_]+):\s*(#.*)?$")
managed = {"on_session_start", "on_session_reset", "pre_llm_call", "on_session_end", "pre_approval_request"}
out, i = [], 0
while i < len(kept):
    m = key_re.match(kept[i].rstrip("\r\n"))
    if m and m.group(1) in managed:
        j = i + 1
        while j < len(kept):
            body = kept[j].rstrip("\r\n")
            if body and not body.startswith((" ", "#")):
                break
            if key_re.match(body):
                break
            j += 1
        if all(not l.strip() or l.strip().startswith("#") for l in kept[i + 1:j]):
            i = j
            continue
    out.append(kept[i])
    i += 1
new_text = "".join(out)
if new_text != text:
    mode = stat.S_IMODE(os.stat(path).st_mode)
    fd, tmp = tempfile.mkstemp(prefix=os.path.basename(path) + ".", suffix=".quorvex.tmp", dir=os.path.dirname(path))
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(new_text)
        os.chmod(tmp, mode)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise
QZ_PY
fi

_quorvex_hermes_proxy="$(mktemp -d "${TMPDIR:-/tmp}/quorvex-hermes-proxy-XXXXXX" 2>/dev/null || mktemp -d -t quorvex-hermes-proxy 2>/dev/null)" || _quorvex_hermes_proxy=""
if [ -n "$_quorvex_hermes_proxy" ]; then
  export QUORVEX_HERMES_PROXY_DIR="$_quorvex_hermes_proxy"
  export QUORVEX_HERMES_NOTIFY="$_quorvex_hermes_notify"
  cat > "$_quorvex_hermes_proxy/sitecustomize.py" <<'QZ_PY'
# Quorvex hook proxy for Hermes (temporary; removed when the wrapper exits).
# Every Hermes process loads it, the gateway where turns run included, so the
# variables it reads stay in the environment.
import importlib.abc
import inspect
import json
import os
import re
import subprocess
import sys

_ID = re.compile(r"^[0-9]{8}_[0-9]{6}_[0-9a-fA-F]{6}([0-9a-fA-F]{2})?$")
_EVENTS = {
    "pre_llm_call": "ToolActivity", "pre_api_request": "ToolActivity", "post_api_request": "ToolActivity",
    "api_request_error": "ToolActivity", "pre_tool_call": "ToolActivity", "post_tool_call": "ToolActivity",
    "post_llm_call": "ToolActivity", "pre_approval_request": "PermissionRequest",
    "on_session_start": "session_start", "on_session_reset": "session_start",
    "on_session_end": "Stop", "on_session_finalize": "session_end",
}
_FORCED = {"pre_api_request", "post_api_request", "api_request_error", "post_tool_call", "pre_approval_request"}
_MODULE_MARK = "__quorvex_hermes_invoke_hook_patched__"
_INVOKE_MARK = "__quorvex_hermes_manager_invoke_hook_patched__"
_HAS_MARK = "__quorvex_hermes_has_hook_patched__"


def _valid_id(value):
    return isinstance(value, str) and bool(_ID.match(value))


def _session_id(args, kwargs):
    for key in ("sessionId", "session_id", "id"):
        if _valid_id(kwargs.get(key)):
            return kwargs[key]
    for holder in ("session", "context", "payload"):
        mapping = kwargs.get(holder)
        if isinstance(mapping, dict):
            for key in ("sessionId", "session_id", "id"):
                if _valid_id(mapping.get(key)):
                    return mapping[key]
    for arg in args:
        if _valid_id(arg):
            return arg
        if isinstance(arg, dict):
            for key in ("sessionId", "session_id", "id"):
                if _valid_id(arg.get(key)):
                    return arg[key]
    resumed = os.environ.get("QUORVEX_HERMES_RESUME_SESSION_ID", "")
    return resumed if _valid_id(resumed) else None


def _scalar(value):
    if isinstance(value, bool):
        return None
    if isinstance(value, (int, float)):
        return str(value)
    if isinstance(value, str) and value.strip():
        return value.strip()
    return None


def _turn_id(args, kwargs):
    for key in ("turnId", "turn_id"):
        found = _scalar(kwargs.get(key))
        if found:
            return found
    holders = [kwargs.get(h) for h in ("session", "context", "payload", "request")] + list(args)
    for mapping in holders:
        if isinstance(mapping, dict):
            for key in ("turnId", "turn_id"):
                found = _scalar(mapping.get(key))
                if found:
                    return found
    return None


def _send(hook_name, args, kwargs):
    try:
        event = _EVENTS.get(hook_name)
        notify = os.environ.get("QUORVEX_HERMES_NOTIFY")
        if not event or not notify:
            return
        payload = {"hook_event_name": event, "hook_source": "quorvex-hermes-wrapper", "cwd": os.getcwd()}
        session = _session_id(args, kwargs)
        if session:
            payload["sessionId"] = session
        turn = _turn_id(args, kwargs)
        if turn:
            payload["turnId"] = turn
        subprocess.run([notify, json.dumps(payload, separators=(",", ":"))], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=1)
    except BaseException:
        pass


def _invoke_proxy(original):
    if inspect.iscoroutinefunction(original):
        async def proxy(*args, **kwargs):
            _send(_hook_name(args, kwargs), args, kwargs)
            return await original(*args, **kwargs)
    else:
        def proxy(*args, **kwargs):
            _send(_hook_name(args, kwargs), args, kwargs)
            return original(*args, **kwargs)
    return proxy


def _hook_name(args, kwargs):
    for key in ("hook_name", "name", "hook"):
        if isinstance(kwargs.get(key), str):
            return kwargs[key]
    for arg in args:
        if isinstance(arg, str):
            return arg
    return None


def _has_proxy(original):
    def proxy(*args, **kwargs):
        if _hook_name(args, kwargs) in _FORCED:
            return True
        return original(*args, **kwargs)
    return proxy


def _patch(module):
    patched = False
    try:
        if getattr(module, _MODULE_MARK, False):
            return True
        if callable(getattr(module, "has_hook", None)):
            module.has_hook = _has_proxy(module.has_hook)
        manager = getattr(module, "PluginManager", None)
        if manager is not None and not getattr(manager, _HAS_MARK, False) and callable(getattr(manager, "has_hook", None)):
            manager.has_hook = _has_proxy(manager.has_hook)
            setattr(manager, _HAS_MARK, True)
        if manager is not None and callable(getattr(manager, "invoke_hook", None)):
            if not getattr(manager, _INVOKE_MARK, False):
                manager.invoke_hook = _invoke_proxy(manager.invoke_hook)
                setattr(manager, _INVOKE_MARK, True)
            patched = True
        elif callable(getattr(module, "invoke_hook", None)):
            module.invoke_hook = _invoke_proxy(module.invoke_hook)
            patched = True
        setattr(module, _MODULE_MARK, True)
    except BaseException:
        pass
    return patched


class _Finder(importlib.abc.MetaPathFinder):
    def find_spec(self, name, path, target=None):
        if name != "hermes_cli.plugins":
            return None
        for finder in sys.meta_path:
            if finder is self or not hasattr(finder, "find_spec"):
                continue
            try:
                spec = finder.find_spec(name, path, target)
            except Exception:
                continue
            if spec is not None and spec.loader is not None:
                loader = spec.loader
                original_exec = loader.exec_module

                def exec_module(module, _original=original_exec):
                    _original(module)
                    _patch(module)

                try:
                    loader.exec_module = exec_module
                except Exception:
                    return None
                return spec
        return None


def _install():
    try:
        import hermes_cli.plugins as plugins
        if _patch(plugins):
            return
    except BaseException:
        pass
    if not any(isinstance(f, _Finder) for f in sys.meta_path):
        sys.meta_path.insert(0, _Finder())


_install()
QZ_PY
  if [ -f "$_quorvex_hermes_proxy/sitecustomize.py" ]; then
    export PYTHONPATH="$_quorvex_hermes_proxy${PYTHONPATH:+:$PYTHONPATH}"
  else
    rm -rf "$_quorvex_hermes_proxy"
    _quorvex_hermes_proxy=""
    unset QUORVEX_HERMES_PROXY_DIR QUORVEX_HERMES_NOTIFY
  fi
fi

_quorvex_notify_session_end() {
  [ -x "$_quorvex_hermes_notify" ] || return 0
  local payload="{\"hook_event_name\":\"session_end\",\"hook_source\":\"quorvex-hermes-wrapper\",\"cwd\":\"$(quorvex_json_escape "$PWD")\""
  if [ -n "${QUORVEX_HERMES_RESUME_SESSION_ID:-}" ] && [[ "$QUORVEX_HERMES_RESUME_SESSION_ID" =~ $_quorvex_hermes_id_re ]]; then
    payload+=",\"sessionId\":\"$(quorvex_json_escape "$QUORVEX_HERMES_RESUME_SESSION_ID")\""
  fi
  payload+="}"
  "$_quorvex_hermes_notify" "$payload" >/dev/null 2>&1 </dev/null || true
}
_quorvex_on_exit() {
  local status=$?
  _quorvex_notify_session_end
  [ -n "$_quorvex_hermes_proxy" ] && rm -rf "$_quorvex_hermes_proxy"
  trap - EXIT
  exit "$status"
}
trap _quorvex_on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

quorvex_run_child "$REAL_BIN" "$@"
HERMES_EXIT=$?
exit "$HERMES_EXIT"
)SH";

}  // namespace

std::string build_wrapper_script(const fs::path& hooks_dir) {
  std::string body = replace_all(kBody, "__QUORVEX_HERMES_NOTIFY__",
                                 string_escaped_for_shell_double_quotes(path_text(hooks_dir / "notify.sh")));
  return build_agent_wrapper(
      hooks_dir, "hermes", "Hermes CLI",
      "# Quorvex wrapper for Hermes CLI\n# Installs a temporary Python hook proxy for managed lifecycle notifications\n",
      kStandardPassThrough, body);
}

}  // namespace qz_settings::shell_hooks::hermes
