// Pi and Oh My Pi: one TypeScript extension, loaded with -e, that POSTs the
// agent's events to the hook endpoint itself.
#include "agent_integration/builders.h"
#include "settings/runtime_paths.h"
#include "settings/shell_hooks.h"
#include "support/text.h"

namespace qz_settings::shell_hooks {
namespace {

constexpr std::string_view kExtensionTemplate = R"TS(// Quorvex extension for Pi and Oh My Pi (generated at every start).
// Reports lifecycle, turn and tool events to the Quorvex hook endpoint, fills
// the editor with launch prefill text, and offers the set_tab_title tool.
import type { ExtensionAPI } from "@mariozechner/pi-coding-agent";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { Type } from "typebox";

const DEFAULT_HOOK_PORT = "__QZ_HOOK_PORT__";
const HOOK_PORT_FILE = __QZ_HOOK_PORT_FILE__;
const HOOK_TOKEN_FILE = __QZ_HOOK_TOKEN_FILE__;
const INSTANCE_HOOK_PORT_ROOT = __QZ_INSTANCE_ROOT__;
const HOOK_ENV = "__QZ_ENV__";
const HOOK_VERSION = "__QZ_VERSION__";
const PREFILL_ENV = "QUORVEX_PI_PREFILL";
const PROMPT_EXCERPT_TTL_MS = 5000;
const MAX_SOURCE_PAYLOAD_BYTES = 32768;
const EXCERPT_CHARS = 240;
const SLASH_RESERVED = new Set(["tmp", "var", "etc", "usr", "opt", "bin", "sbin", "dev", "proc", "sys", "home", "users", "private", "volumes"]);

function newNonce() {
  let random = "";
  while (random.length < 8) random += Math.random().toString(36).slice(2);
  return `${Date.now()}-${random.slice(0, 8)}`;
}

function freshState() {
  return {
    pendingPromptExcerpt: undefined,
    pendingPromptDeadlineMs: 0,
    pendingPromptEventId: undefined,
    pendingPromptIsSlashCommand: false,
    lastAssistantExcerpt: undefined,
    lastAgentEventId: undefined,
    suppressCurrentAgent: false,
    promptSequence: 0,
    launchNonce: newNonce(),
  };
}

let state = freshState();

function firstLine(path) {
  try {
    return readFileSync(path, "utf8").split("\n")[0].trim();
  } catch {
    return "";
  }
}

function portFromFile(path) {
  const line = firstLine(path);
  if (!/^\d+$/.test(line)) return undefined;
  const port = Number(line);
  return port >= 1 && port <= 65535 ? line : undefined;
}

function processExists(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return !!error && error.code === "EPERM";
  }
}

// Ports in order of trust, each with the token written beside it.
function hookTargets() {
  const targets = [];
  const seen = new Set();
  const add = (port, token) => {
    if (!port || !/^\d+$/.test(port) || seen.has(port)) return;
    seen.add(port);
    targets.push({ url: `http://127.0.0.1:${port}/hook`, token });
  };
  const envToken = process.env.QUORVEX_HOOK_TOKEN || "";
  const sharedToken = firstLine(HOOK_TOKEN_FILE);
  const instance = (process.env.QUORVEX_INSTANCE_ID || "").trim();
  if (/^\d+$/.test(instance)) {
    const pid = Number(instance);
    if (Number.isSafeInteger(pid) && pid > 0 && processExists(pid)) {
      const dir = `${INSTANCE_HOOK_PORT_ROOT}/${pid}`;
      add(portFromFile(`${dir}/hook-port`), firstLine(`${dir}/hook-token`) || envToken);
    }
  }
  add(portFromFile(HOOK_PORT_FILE), sharedToken);
  const fallbackToken = envToken || sharedToken;
  add((process.env.QUORVEX_PORT || "").trim(), fallbackToken);
  add(DEFAULT_HOOK_PORT, fallbackToken);
  return targets;
}

async function post(body) {
  for (const target of hookTargets()) {
    const text = JSON.stringify(target.token ? { hookToken: target.token, ...body } : body);
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), 1000);
    try {
      const headers = { "content-type": "application/json" };
      const response = await fetch(target.url, { method: "POST", headers, body: text, signal: controller.signal });
      if (response.ok) return;
    } catch {
      // The next candidate may answer; failures never reach the agent.
    } finally {
      clearTimeout(timer);
    }
  }
}

function sessionInfo(ctx) {
  const manager = ctx && ctx.sessionManager;
  let id;
  let file;
  try { id = manager && manager.getSessionId ? manager.getSessionId() : undefined; } catch {}
  try { file = manager && manager.getSessionFile ? manager.getSessionFile() : undefined; } catch {}
  return { id: id || undefined, file: file || undefined };
}

async function report(ctx, fields) {
  const session = sessionInfo(ctx);
  const body = {
    env: HOOK_ENV,
    version: HOOK_VERSION,
    terminalId: process.env.QUORVEX_TERMINAL_ID,
    worktreePath: process.env.QUORVEX_WORKTREE_PATH,
    ...fields,
    sessionId: session.id,
    piSessionId: session.id,
    sessionPath: session.file,
  };
  for (const key of Object.keys(body)) {
    if (body[key] === undefined || body[key] === null || body[key] === "") delete body[key];
  }
  await post(body);
}

function keyPart(value) {
  if (typeof value === "number" && Number.isFinite(value)) value = String(value);
  if (typeof value !== "string") return undefined;
  const trimmed = value.trim();
  if (!trimmed) return undefined;
  return trimmed.replace(/[^A-Za-z0-9._:-]+/g, "_").slice(0, 120);
}

function eventId(prefix, ...parts) {
  const keys = parts.map(keyPart).filter((part) => part !== undefined);
  return keys.length ? `${prefix}:${keys.join(":")}` : `${prefix}:unknown`;
}

function launchEventId(prefix, ...parts) {
  return eventId(prefix, state.launchNonce, ...parts);
}

function textParts(value) {
  if (typeof value === "string") {
    const trimmed = value.trim();
    return trimmed ? [trimmed] : [];
  }
  if (Array.isArray(value)) return value.flatMap(textParts);
  if (value && typeof value === "object") {
    const parts = [];
    if (typeof value.text === "string" && value.text.trim()) parts.push(value.text.trim());
    parts.push(...textParts(value.content), ...textParts(value.message));
    return parts;
  }
  return [];
}

function excerpt(value) {
  const text = textParts(value).join("\n\n").trim();
  return text ? text.slice(0, EXCERPT_CHARS) : undefined;
}

function messageExcerpt(message) {
  if (!message || typeof message !== "object") return excerpt(message);
  if (message.content !== undefined) return excerpt(message.content);
  if (message.message !== undefined) return excerpt(message.message);
  return excerpt(message);
}

function assistantExcerpt(message) {
  if (!message || typeof message !== "object" || message.role !== "assistant") return undefined;
  const text = messageExcerpt(message);
  if (text) state.lastAssistantExcerpt = text;
  return text;
}

function agentMessagesExcerpt(messages) {
  if (!Array.isArray(messages)) return undefined;
  for (let i = messages.length - 1; i >= 0; i--) {
    const entry = messages[i];
    const message = entry && typeof entry.message === "object" ? entry.message : entry;
    if (message && message.role === "assistant") {
      const text = messageExcerpt(message);
      if (text) return text;
    }
  }
  return undefined;
}

function isSlashCommand(text) {
  const word = String(text || "").trim().split(/\s+/)[0] || "";
  const match = /^\/([A-Za-z][A-Za-z0-9_-]*)$/.exec(word);
  return !!match && !SLASH_RESERVED.has(match[1].toLowerCase());
}

function bounded(payload) {
  try {
    const text = JSON.stringify(payload);
    if (text !== undefined && Buffer.byteLength(text, "utf8") <= MAX_SOURCE_PAYLOAD_BYTES) return payload;
  } catch {}
  return { hook_event_name: payload.hook_event_name, tool_name: payload.tool_name };
}

function sessionKeys(ctx) {
  const session = sessionInfo(ctx);
  return [session.file, session.id];
}

export default function quorvexExtension(pi: ExtensionAPI) {
  pi.on("session_start", async (event, ctx) => {
    state = freshState();
    const prefill = process.env[PREFILL_ENV] || "";
    delete process.env[PREFILL_ENV];
    if (prefill && ctx && ctx.hasUI && ctx.ui && typeof ctx.ui.setEditorText === "function") {
      try { ctx.ui.setEditorText(prefill); } catch {}
    }
    await report(ctx, {
      eventType: "sessionStart",
      eventId: launchEventId("pi-session-start", ...sessionKeys(ctx)),
      sourcePayload: { hook_event_name: "session_start", reason: event && event.reason },
    });
  });

  pi.on("input", async (event, ctx) => {
    const text = typeof (event && event.text) === "string" ? event.text : "";
    state.pendingPromptIsSlashCommand = isSlashCommand(text);
    state.pendingPromptExcerpt = text.trim() ? text.slice(0, EXCERPT_CHARS) : undefined;
    state.pendingPromptDeadlineMs = Date.now() + PROMPT_EXCERPT_TTL_MS;
    state.promptSequence += 1;
    state.pendingPromptEventId = launchEventId("pi-agent-start", ...sessionKeys(ctx), state.promptSequence);
    return { action: "continue" };
  });

  pi.on("agent_start", async (_event, ctx) => {
    if (state.pendingPromptIsSlashCommand) {
      state.pendingPromptIsSlashCommand = false;
      state.pendingPromptExcerpt = undefined;
      state.pendingPromptEventId = undefined;
      state.suppressCurrentAgent = true;
      return;
    }
    let id = state.pendingPromptEventId;
    if (!id) {
      state.promptSequence += 1;
      id = launchEventId("pi-agent-start", ...sessionKeys(ctx), "fallback", state.promptSequence);
    }
    const fresh = Date.now() <= state.pendingPromptDeadlineMs ? state.pendingPromptExcerpt : undefined;
    state.pendingPromptExcerpt = undefined;
    state.pendingPromptEventId = undefined;
    state.lastAgentEventId = id;
    await report(ctx, {
      eventType: "Start",
      eventId: id,
      turnId: id,
      messageExcerpt: fresh,
      sourcePayload: { hook_event_name: "agent_start" },
    });
  });

  pi.on("turn_start", async (event, ctx) => {
    const index = event && event.turnIndex !== undefined ? event.turnIndex : "unknown";
    await report(ctx, {
      eventType: "ToolActivity",
      eventId: launchEventId("pi-turn-start", ...sessionKeys(ctx), index),
      turnId: state.lastAgentEventId,
      sourcePayload: { hook_event_name: "turn_start", turnIndex: event && event.turnIndex },
    });
  });

  pi.on("message_update", async (event) => {
    assistantExcerpt(event && event.message);
  });

  pi.on("turn_end", async (event, ctx) => {
    const index = event && event.turnIndex !== undefined ? event.turnIndex : "unknown";
    const message = event && event.message;
    await report(ctx, {
      eventType: "ToolActivity",
      eventId: launchEventId("pi-turn-end", ...sessionKeys(ctx), index),
      turnId: state.lastAgentEventId,
      messageExcerpt: assistantExcerpt(message) || messageExcerpt(message),
      sourcePayload: {
        hook_event_name: "turn_end",
        turnIndex: event && event.turnIndex,
        toolResultsCount: Array.isArray(event && event.toolResults) ? event.toolResults.length : undefined,
      },
    });
  });

  const toolReport = (prefix, payloadOf) => async (event, ctx) => {
    const toolName = event && event.toolName;
    await report(ctx, {
      eventType: "ToolActivity",
      eventId: launchEventId(prefix, event && event.toolCallId, toolName),
      turnId: state.lastAgentEventId,
      sourcePayload: payloadOf(event || {}, toolName),
    });
  };
  pi.on("tool_execution_start", toolReport("pi-tool-execution-start", (e, tool) =>
    bounded({ hook_event_name: "tool_execution_start", tool_name: tool, args: e.args })));
  pi.on("tool_execution_update", toolReport("pi-tool-execution-update", (_e, tool) =>
    ({ hook_event_name: "tool_execution_update", tool_name: tool })));
  pi.on("tool_execution_end", toolReport("pi-tool-execution-end", (e, tool) =>
    ({ hook_event_name: "tool_execution_end", is_error: e.isError, tool_name: tool })));
  pi.on("tool_call", toolReport("pi-tool-call", (e, tool) =>
    bounded({ hook_event_name: "tool_call", tool_name: tool, input: e.input })));
  pi.on("tool_result", toolReport("pi-tool-result", (e, tool) =>
    ({ hook_event_name: "tool_result", is_error: e.isError, tool_name: tool })));

  pi.on("agent_end", async (event, ctx) => {
    if (state.suppressCurrentAgent) {
      state.suppressCurrentAgent = false;
      state.lastAgentEventId = undefined;
      return;
    }
    const messages = event && event.messages;
    const id = state.lastAgentEventId
      ? `${state.lastAgentEventId}:end`
      : launchEventId("pi-agent-end", ...sessionKeys(ctx));
    await report(ctx, {
      eventType: "AfterAgent",
      eventId: id,
      turnId: state.lastAgentEventId,
      messageExcerpt: agentMessagesExcerpt(messages) || state.lastAssistantExcerpt,
      sourcePayload: { hook_event_name: "agent_end", messageCount: Array.isArray(messages) ? messages.length : undefined },
    });
    state.lastAgentEventId = undefined;
  });

  pi.on("session_shutdown", async (_event, ctx) => {
    await report(ctx, {
      eventType: "session_end",
      eventId: launchEventId("pi-session-end", ...sessionKeys(ctx)),
      messageExcerpt: state.lastAssistantExcerpt,
      sourcePayload: { hook_event_name: "session_shutdown" },
    });
    state = freshState();
  });

  pi.registerTool({
    name: "set_tab_title",
    label: "Set Tab Title",
    description: "Set the Quorvex terminal tab title for this Pi session.",
    promptSnippet: "Update the terminal tab title when the task focus changes.",
    parameters: Type.Object({ title: Type.String({ description: "Short terminal tab title." }) }),
    async execute(_toolCallId, params, _signal, _onUpdate, ctx) {
      const title = String((params && params.title) || "").trim();
      if (!title) throw new Error("title cannot be empty");
      if (ctx && ctx.hasUI && ctx.ui && typeof ctx.ui.setTitle === "function") {
        try { ctx.ui.setTitle(title); } catch {}
      }
      try {
        if (typeof pi.setSessionName === "function") pi.setSessionName(title);
      } catch {}
      const result = spawnSync("qz", ["tab", "title", title], { stdio: ["ignore", "pipe", "pipe"], encoding: "utf8" });
      if (result.status !== 0) {
        throw new Error((result.stderr || "").trim() || (result.stdout || "").trim() || "qz tab title failed");
      }
      return { content: [{ type: "text", text: `Tab title set to ${title}.` }], details: {} };
    },
  });
}
)TS";

std::string literal_under_data_dir(std::string_view name) {
  auto dir = data_dir();
  std::string text = dir ? path_text(*dir / name) : std::string(kDataDirName) + "/" + std::string(name);
  return string_escaped_for_js_literal(text);
}

}  // namespace

std::string build_pi_extension_content() {
  std::string out(kExtensionTemplate);
  out = replace_all(out, "__QZ_HOOK_PORT__", std::to_string(kPreferredHookPort));
  out = replace_all(out, "__QZ_HOOK_PORT_FILE__", literal_under_data_dir("hook-port"));
  out = replace_all(out, "__QZ_HOOK_TOKEN_FILE__", literal_under_data_dir("hook-token"));
  out = replace_all(out, "__QZ_INSTANCE_ROOT__", literal_under_data_dir("instances"));
  out = replace_all(out, "__QZ_ENV__", kHookEnvName);
  out = replace_all(out, "__QZ_VERSION__", kHookVersion);
  return out;
}

std::string build_pi_family_wrapper_script(std::string_view binary, std::string_view display_name,
                                           std::string_view header_comment, const fs::path& extension,
                                           const fs::path& hooks_dir) {
  std::string body = R"SH(_quorvex_pi_args=("$@")
_quorvex_pi_session=""
for ((_quorvex_i = 1; _quorvex_i < $#; _quorvex_i++)); do
  if [ "${!_quorvex_i}" = "--session" ]; then
    _quorvex_next=$((_quorvex_i + 1))
    _quorvex_pi_session="${!_quorvex_next}"
    break
  fi
done
if [ -n "$_quorvex_pi_session" ]; then
  mkdir -p "$(dirname "$_quorvex_pi_session")" 2>/dev/null
fi

# Read and deleted by the extension at session start.
export QUORVEX_PI_PREFILL="${QUORVEX_PI_PREFILL:-}"
if [ -n "${QUORVEX_PI_SESSION_INSTRUCTIONS:-}" ]; then
  _quorvex_pi_args=(--append-system-prompt "$QUORVEX_PI_SESSION_INSTRUCTIONS" "${_quorvex_pi_args[@]}")
fi
unset QUORVEX_PI_SESSION_INSTRUCTIONS
_quorvex_pi_args=(-e )SH" + shell_dq(extension) +
                     R"SH( "${_quorvex_pi_args[@]}")

# The extension's session_shutdown alone does not settle a terminal session.
)SH" + session_end_trap_block(hooks_dir / "notify.sh", "") +
                     "\nquorvex_run_child \"$REAL_BIN\" \"${_quorvex_pi_args[@]}\"\nPI_EXIT=$?\nexit \"$PI_EXIT\"\n";
  return build_agent_wrapper(hooks_dir, binary, display_name, header_comment, kStandardPassThrough, body);
}

std::string build_pi_wrapper_script(const fs::path& extension, const fs::path& hooks_dir) {
  return build_pi_family_wrapper_script(
      "pi", "pi", "# Quorvex wrapper for Pi\n# Injects the generated Pi extension and optional launch context\n",
      extension, hooks_dir);
}

std::string build_omp_wrapper_script(const fs::path& extension, const fs::path& hooks_dir) {
  return build_pi_family_wrapper_script(
      "omp", "Oh My Pi",
      "# Quorvex wrapper for Oh My Pi\n# Injects the generated Pi extension and optional launch context\n",
      extension, hooks_dir);
}

}  // namespace qz_settings::shell_hooks
