// OpenCode: a configuration folder of our own with one plugin that follows
// the event stream and reports root-session turns to notify.sh.
#include <cstdio>
#include <cstdlib>

#include "agent_integration/builders.h"
#include "settings/shell_hooks.h"
#include "support/text.h"

namespace qz_settings::shell_hooks {
namespace {

constexpr std::string_view kPluginTemplate = R"JS(// Quorvex notification plugin for OpenCode (plugin version 4; generated).
// Derives turn starts and stops of the root session from OpenCode's events and
// reports them to notify.sh. Child sessions and slash commands are ignored.
const NOTIFY_PATH = __QZ_NOTIFY__;
const SLASH_RESERVED = new Set(["tmp", "var", "etc", "usr", "opt", "bin", "sbin", "dev", "proc", "sys", "home", "users", "private", "volumes"]);

export const QuorvexNotifyPlugin = async ({ $, directory, worktree }) => {
  if (globalThis.__quorvexOpencodeNotifyPlugin) return {};
  globalThis.__quorvexOpencodeNotifyPlugin = true;

  const terminalId = process.env.QUORVEX_TERMINAL_ID || "";
  const worktreePath = terminalId
    ? process.env.QUORVEX_WORKTREE_PATH || ""
    : worktree || directory || process.env.QUORVEX_WORKTREE_PATH || process.cwd();
  if (!terminalId && !worktreePath) return {};

  let currentState = "idle";
  let rootSessionID = null;
  let stopSent = false;
  let suppressNextBusyUntil = 0;
  const childSessionCache = new Map();

  const notify = async (eventName, fields = {}) => {
    const payload = { hook_event_name: eventName };
    if (!terminalId && worktreePath) payload.cwd = worktreePath;
    if (fields.sessionId) payload.sessionId = fields.sessionId;
    if (fields.eventId) payload.event_id = fields.eventId;
    if (fields.excerpt) payload.message_excerpt = fields.excerpt;
    let source = fields.source;
    if (source !== undefined && typeof source !== "string") {
      try { source = JSON.stringify(source); } catch { source = undefined; }
    }
    if (source) payload.source_payload = source;
    try {
      // The shell helper escapes interpolated values; quiet() replaces a redirection.
      await $`bash ${NOTIFY_PATH} ${JSON.stringify(payload)}`.quiet();
    } catch {}
  };

  const sessionOf = (event) => {
    const p = (event && event.properties) || {};
    return p.sessionID || p.sessionId || p.session_id || (event && (event.sessionID || event.sessionId)) || null;
  };
  const isSlashCommand = (text) => {
    const word = String(text || "").trim().split(/\s+/)[0] || "";
    const m = /^\/([A-Za-z][A-Za-z0-9_-]*)$/.exec(word);
    return !!m && !SLASH_RESERVED.has(m[1].toLowerCase());
  };
  const textOf = (value) => {
    if (typeof value === "string") return value;
    if (Array.isArray(value)) return value.map(textOf).filter((t) => t).join("\n");
    if (value && typeof value === "object") {
      if (value.text !== undefined) return textOf(value.text);
      if (value.content !== undefined) return textOf(value.content);
      if (value.message !== undefined) return textOf(value.message);
    }
    return "";
  };
  const userTextOf = (event) => {
    const props = (event && event.properties) || {};
    const message = props.message || props;
    if (message && message.role !== undefined && message.role !== "user") return "";
    if (message && message.content !== undefined) return textOf(message.content);
    if (message && message.text !== undefined) return textOf(message.text);
    return textOf(props.input);
  };
  const isChild = (id) => !!id && id !== rootSessionID && childSessionCache.get(id) === true;

  const busy = async (id) => {
    if (!rootSessionID) rootSessionID = id;
    if (id && id !== rootSessionID) return;
    if (suppressNextBusyUntil) {
      const until = suppressNextBusyUntil;
      suppressNextBusyUntil = 0;
      if (Date.now() < until) return;
    }
    if (currentState === "idle") {
      currentState = "busy";
      stopSent = false;
      await notify("Start", { sessionId: rootSessionID });
    }
  };
  const stop = async (id) => {
    if (id && rootSessionID && id !== rootSessionID) return;
    if (currentState === "busy" && !stopSent) {
      currentState = "idle";
      stopSent = true;
      await notify("Stop", { sessionId: rootSessionID });
      rootSessionID = null;
    }
  };
  const permissionAsked = async (permission, fallbackSession) => {
    const p = permission || {};
    const text = (typeof p.permission === "string" && p.permission) || (typeof p.id === "string" && p.id) || "Permission requested";
    await notify("PermissionRequest", {
      sessionId: p.sessionID || fallbackSession || rootSessionID,
      eventId: p.id,
      excerpt: text,
      source: p,
    });
  };

  return {
    event: async ({ event }) => {
      if (!event || typeof event.type !== "string") return;
      const id = sessionOf(event);
      if (event.type === "session.created") {
        const info = (event.properties && event.properties.info) || event.properties || {};
        const sid = info.id || id;
        if (!sid) return;
        if (info.parentID) {
          childSessionCache.set(sid, true);
        } else {
          if (!rootSessionID) rootSessionID = sid;
          childSessionCache.set(sid, false);
        }
        return;
      }
      if (isChild(id)) return;
      switch (event.type) {
        case "message.created": {
          const text = userTextOf(event);
          if (text) suppressNextBusyUntil = isSlashCommand(text) ? Date.now() + 5000 : 0;
          break;
        }
        case "session.status": {
          const status = event.properties && event.properties.status;
          const kind = typeof status === "string" ? status : status && status.type;
          if (kind === "busy") await busy(id || rootSessionID);
          else if (kind === "idle") await stop(id || rootSessionID);
          break;
        }
        case "session.idle":
        case "session.error":
          await stop(id || rootSessionID);
          break;
        case "permission.asked":
          await permissionAsked(event.properties, id);
          break;
        case "question.asked": {
          const request = event.properties || {};
          const first = Array.isArray(request.questions) && request.questions.length ? request.questions[0] : null;
          await notify("UserInputRequested", {
            sessionId: request.sessionID || id || rootSessionID,
            eventId: request.id,
            excerpt: first && typeof first.question === "string" ? first.question : undefined,
            source: request,
          });
          break;
        }
      }
    },
    stop: async (input) => {
      const id = (input && (input.sessionID || input.sessionId || input.session_id)) || null;
      if (isChild(id)) return;
      await stop(id || rootSessionID);
    },
    "permission.ask": async (input, output) => {
      if (!output || output.status !== "ask") return;
      await permissionAsked(input, rootSessionID);
    },
  };
};
)JS";

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string opencode_plugin_uri(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ec);
  if (ec) return {};
  std::string out = "file://";
  for (unsigned char c : absolute.native()) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return out;
}

std::string build_opencode_plugin_content(const fs::path& notify) {
  return replace_all(kPluginTemplate, "__QZ_NOTIFY__", string_escaped_for_js_literal(path_text(notify)));
}

std::string build_opencode_config_content(const fs::path& plugin) {
  return util::json::to_pretty(util::Json{{"$schema", "https://opencode.ai/config.json"},
                                          {"plugin", util::Json::array({opencode_plugin_uri(plugin)})}});
}

std::string build_opencode_wrapper_script(const fs::path& config_dir, const fs::path& hooks_dir) {
  fs::path plugin = config_dir / "plugins" / "quorvex-notify.js";
  std::string body = "export OPENCODE_CONFIG_DIR=\"${OPENCODE_CONFIG_DIR:-" +
                     string_escaped_for_shell_double_quotes(path_text(config_dir)) + "}\"\n\n";
  body += "_quorvex_opencode_plugin_uri=\"" + string_escaped_for_shell_double_quotes(opencode_plugin_uri(plugin)) +
          "\"\n";
  body += R"SH(_quorvex_opencode_tmp=""
if [ -n "${QUORVEX_OPENCODE_SESSION_INSTRUCTIONS:-}" ]; then
  _quorvex_opencode_tmp="$(mktemp -d "${TMPDIR:-/tmp}/quorvex-opencode-instructions-XXXXXX" 2>/dev/null)" || _quorvex_opencode_tmp=""
  if [ -n "$_quorvex_opencode_tmp" ]; then
    _quorvex_opencode_file="$_quorvex_opencode_tmp/quorvex-session-instructions.md"
    printf '%s\n' "$QUORVEX_OPENCODE_SESSION_INSTRUCTIONS" > "$_quorvex_opencode_file"
    export OPENCODE_CONFIG_CONTENT="{\"plugin\":[\"$(quorvex_json_escape "$_quorvex_opencode_plugin_uri")\"],\"instructions\":[\"$(quorvex_json_escape "$_quorvex_opencode_file")\"]}"
  fi
fi
unset QUORVEX_OPENCODE_SESSION_INSTRUCTIONS

)SH";
  body += session_end_trap_block(hooks_dir / "notify.sh",
                                 "  [ -n \"$_quorvex_opencode_tmp\" ] && rm -rf \"$_quorvex_opencode_tmp\"\n");
  body += "\nquorvex_run_child \"$REAL_BIN\" \"$@\"\nOPENCODE_EXIT=$?\nexit \"$OPENCODE_EXIT\"\n";
  return build_agent_wrapper(hooks_dir, "opencode", "opencode",
                             "# Quorvex wrapper for OpenCode\n# Injects OPENCODE_CONFIG_DIR for notification plugin\n",
                             kWorktreeAwarePassThrough, body);
}

}  // namespace qz_settings::shell_hooks
