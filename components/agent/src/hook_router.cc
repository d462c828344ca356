#include "agent/hook_router.h"

#include <mutex>

#include "agent/hook_payload.h"
#include "agent/runtime_files.h"
#include "debug_text.h"
#include "rate_limit.h"
#include "hook_events/hook_event_aliases.h"
#include "util/log.h"
#include "util/utf8.h"

namespace qz_agent {
namespace {

using util::utf8::trim_whitespace;
constexpr const char* kTarget = "qz_agent::hook_server";

#define HOOK_LOG(level, ...) QZ_LOG_TARGET(::util::log::Level::level, kTarget, __VA_ARGS__)

// Forged or stale requests could come at any rate.
RateLimit& rejected_hooks() {
  static RateLimit limit(std::chrono::seconds(10));
  return limit;
}

struct LocalName {
  std::string_view name;
  HookEvent event;
};

constexpr LocalName kLocalNames[] = {
    {"AfterAgent", HookEvent::AfterAgent},
    {"afteragent", HookEvent::AfterAgent},
    {"after_agent", HookEvent::AfterAgent},
    {"after-agent", HookEvent::AfterAgent},
    {"after.agent", HookEvent::AfterAgent},
    {"agent-turn-complete", HookEvent::AfterAgent},
    {"agent.turn.complete", HookEvent::AfterAgent},
    {"agent_turn_complete", HookEvent::AfterAgent},
    {"agent-turn-completed", HookEvent::AfterAgent},
    {"agent.turn.completed", HookEvent::AfterAgent},
    {"agent_turn_completed", HookEvent::AfterAgent},
    {"sessionend", HookEvent::ProviderExited},
    {"sessionEnd", HookEvent::ProviderExited},
    {"SessionEnd", HookEvent::ProviderExited},
    {"session_end", HookEvent::ProviderExited},
    {"session-end", HookEvent::ProviderExited},
    {"session.end", HookEvent::ProviderExited},
    {"sessionstart", HookEvent::SessionIdentified},
    {"sessionStart", HookEvent::SessionIdentified},
    {"SessionStart", HookEvent::SessionIdentified},
    {"session_start", HookEvent::SessionIdentified},
    {"session-start", HookEvent::SessionIdentified},
    {"session.start", HookEvent::SessionIdentified},
    {"turn-complete", HookEvent::ToolActivity},
    {"turn.complete", HookEvent::ToolActivity},
    {"turn_complete", HookEvent::ToolActivity},
    {"task-complete", HookEvent::ToolActivity},
    {"task.complete", HookEvent::ToolActivity},
    {"task_complete", HookEvent::ToolActivity},
    {"turn-completed", HookEvent::ToolActivity},
    {"turn.completed", HookEvent::ToolActivity},
    {"turn_completed", HookEvent::ToolActivity},
    {"task-completed", HookEvent::ToolActivity},
    {"task.completed", HookEvent::ToolActivity},
    {"task_completed", HookEvent::ToolActivity},
    {"ApiTurnCompleted", HookEvent::ApiTurnCompleted},
    {"api_turn_completed", HookEvent::ApiTurnCompleted},
    {"api-turn-completed", HookEvent::ApiTurnCompleted},
    {"api.turn.completed", HookEvent::ApiTurnCompleted},
    {"PlanModePrompt", HookEvent::PlanModePrompt},
    {"plan-mode-prompt", HookEvent::PlanModePrompt},
    {"plan.mode.prompt", HookEvent::PlanModePrompt},
    {"plan_mode_prompt", HookEvent::PlanModePrompt},
    {"UserInputRequested", HookEvent::UserInputRequested},
    {"user-input-requested", HookEvent::UserInputRequested},
    {"user.input.requested", HookEvent::UserInputRequested},
    {"user_input_requested", HookEvent::UserInputRequested},
};

// A member counts when it is present and not blank; its value stays as sent.
const std::optional<std::string>& present(const std::optional<std::string>& value) {
  static const std::optional<std::string> none;
  return value && !trim_whitespace(*value).empty() ? value : none;
}

bool is_completion(HookEvent e) {
  return e == HookEvent::Stop || e == HookEvent::AfterAgent || e == HookEvent::TurnComplete ||
         e == HookEvent::ApiTurnCompleted;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string quoted_or_none(const std::optional<std::string>& value) { return debug_optional(value); }

}  // namespace

std::optional<HookEvent> classify_hook_event(std::string_view event_type, bool background_work) {
  const std::string_view name = trim_whitespace(event_type);
  for (const LocalName& local : kLocalNames) {
    if (local.name == name) return local.event;
  }
  using hook_events::CanonicalHookEvent;
  auto kind = hook_events::normalize_hook_event_type(event_type);
  if (!kind) return std::nullopt;
  switch (*kind) {
    case CanonicalHookEvent::Start: return HookEvent::UserPromptSubmit;
    // An agent that stops while its background work still runs is active.
    case CanonicalHookEvent::Stop: return background_work ? HookEvent::ToolActivity : HookEvent::Stop;
    case CanonicalHookEvent::TurnComplete: return HookEvent::TurnComplete;
    case CanonicalHookEvent::PermissionRequest: return HookEvent::PermissionRequest;
    case CanonicalHookEvent::UserInputRequested: return HookEvent::UserInputRequested;
    case CanonicalHookEvent::PlanModePrompt: return HookEvent::PlanModePrompt;
    case CanonicalHookEvent::SubagentStop: return HookEvent::SubagentStop;
    case CanonicalHookEvent::ToolActivity: return HookEvent::ToolActivity;
  }
  return std::nullopt;
}

void process_hook_request(HookRequest request, AgentStateManager& manager) {
  const bool authentic = hook_token_matches(manager.hook_token(), request.hook_token.value_or(""));
  if (!authentic) {
    // Empty requests (a client that closed at once) are dropped silently.
    if (request.event_type) {
      if (auto count = rejected_hooks().note()) {
        HOOK_LOG(Warn, "[agent] Ignoring hook request without a valid hook token ({} since the last report)", *count);
      }
    }
    return;
  }

  if (request.env && *request.env != kHookEnvironment) {
    HOOK_LOG(Warn, "[agent] Ignoring hook from {} environment (server is {})", *request.env, kHookEnvironment);
    return;
  }
  if (request.version && *request.version != kHookVersion) {
    HOOK_LOG(Warn, "[agent] Hook version mismatch: client={}, server={}", *request.version, kHookVersion);
  }
  if (!request.event_type) return;

  const auto& terminal = present(request.terminal_id);
  const auto& worktree = present(request.worktree_path);
  const auto& session = request.pi_session_id ? present(request.pi_session_id) : present(request.session_id);
  const auto& path = present(request.session_path);
  const auto& turn = present(request.turn_id);
  if (!terminal && !worktree) return;

  const std::string_view event_name = trim_whitespace(*request.event_type);
  std::optional<HookEvent> event = classify_hook_event(*request.event_type, request.background_work);
  const std::optional<std::string> turn_trimmed =
      turn ? std::optional<std::string>(trim_whitespace(*turn)) : std::nullopt;

  // An event of another session than the one bound to the terminal must not
  // end the terminal's run.
  if (terminal && session && event && *event != HookEvent::SessionIdentified) {
    auto bound = manager.session_id(*terminal);
    if (bound && *bound != *session) {
      bool demoted = true;
      if (is_completion(*event) && turn_trimmed) {
        auto active = manager.active_root_turn_id(*terminal);
        if (active) {
          demoted = *active != *turn_trimmed;
        } else {
          demoted = manager.has_live_unsettled_root_run(*terminal) || manager.has_finalized_root_run(*terminal);
        }
      }
      const bool demotable = *event == HookEvent::UserPromptSubmit || is_completion(*event) ||
                             *event == HookEvent::PermissionRequest || *event == HookEvent::UserInputRequested ||
                             *event == HookEvent::PlanModePrompt;
      if (demoted && demotable) {
        HOOK_LOG(Info,
                 "[agent] demoting root {} to SubagentStop: terminal {} bound to a different session (event session "
                 "{}); if this repeats for real prompts the binding is stale and a SessionStart-style rebind is "
                 "missing",
                 hook_event_name(*event), *terminal, debug_quoted(*session));
        event = HookEvent::SubagentStop;
      }
    }
  }
  // Completions of API chat tabs come from their provider's own events.
  if (terminal && event &&
      (is_completion(*event) || *event == HookEvent::ProviderExited) &&
      manager.surface_for_terminal(*terminal) == TerminalSurface::ApiChat) {
    HOOK_LOG(Info,
             "[agent] demoting hook {} to SubagentStop: terminal {} is an API-chat key; chat completions are "
             "provider-event-owned",
             hook_event_name(*event), *terminal);
    event = HookEvent::SubagentStop;
  }

  std::optional<std::string> event_key;
  if (event && request.event_id) {
    std::string_view id = trim_whitespace(*request.event_id);
    if (!id.empty()) {
      std::string scope = session ? "session:" + *session : terminal ? "terminal:" + *terminal : "worktree:" + *worktree;
      event_key = scope + ":" + std::string(hook_event_key_name(*event)) + ":" + std::string(id);
    }
  }
  if (event == HookEvent::SessionIdentified && !manager.should_process_event_id(event_key)) return;

  if (terminal && path) manager.set_session_path(*terminal, *path);

  if (session && event) {
    std::optional<std::string> event_worktree = worktree;
    if (!event_worktree && terminal) event_worktree = manager.worktree_for_terminal(*terminal);
    const std::optional<std::string> provider_session = terminal_provider_session_id("codex", *session);
    if (provider_session) {
      const bool child = *event == HookEvent::SubagentStop || *event == HookEvent::ToolActivity;
      const bool root = *event == HookEvent::SessionIdentified || *event == HookEvent::UserPromptSubmit ||
                        *event == HookEvent::Stop || *event == HookEvent::AfterAgent ||
                        *event == HookEvent::ApiTurnCompleted;
      if (terminal) {
        std::optional<std::string> root_session;
        if (!child) root_session = manager.session_lookup().codex_resolve_root_session_id(*provider_session);
        manager.bind_hook_session(*terminal, *provider_session, root_session, root);
        if (root_session && !manager.has_session_path(*terminal)) {
          if (auto file = manager.session_lookup().codex_session_file_path(*root_session)) {
            manager.set_session_path(*terminal, *file);
          }
        }
      } else {
        manager.store_exact_session_for_worktree(*worktree, *provider_session);
        if (!child) {
          const std::string root_session = manager.session_lookup().codex_resolve_root_session_id(*provider_session);
          if (root) {
            manager.store_session_for_worktree(*worktree, root_session);
          } else {
            manager.store_missing_session_for_worktree(*worktree, root_session);
          }
        }
      }
    }
  }

  if (!event) {
    HOOK_LOG(Warn, "[agent] Ignoring unknown event type: {}", ascii_lower(event_name));
    return;
  }

  if (manager.hook_trace_enabled() && util::log::enabled(util::log::Level::Info)) {
    HOOK_LOG(Info, "[agent] hook event={} tid={} path={} session={} turn={}", hook_event_name(*event),
             quoted_or_none(terminal), quoted_or_none(worktree), quoted_or_none(session), quoted_or_none(turn));
  }

  if (*event == HookEvent::SessionIdentified) {
    if (terminal) {
      if (manager.is_registered(*terminal)) manager.rebind_live_root_session_for_terminal(*terminal);
    } else {
      manager.rebind_live_root_session_for_worktree(*worktree);
    }
    return;
  }

  std::optional<HookNotificationContext> notification;
  if (request.source_payload) notification = notification_context_from_source_payload_inner(*request.source_payload, 2);
  if (!notification) notification = HookNotificationContext{};
  if (!notification->message_excerpt) notification->message_excerpt = request.message_excerpt;
  if (notification->empty()) notification.reset();

  HookContext context{terminal_provider_session_id("", session), turn_trimmed, std::move(notification)};
  if (!manager.should_process_event_id(event_key)) return;
  if (terminal) {
    manager.handle_hook_with_context(*terminal, *event, std::move(context));
  } else {
    manager.handle_hook_for_worktree_with_context(*worktree, *event, std::move(context));
  }
}

}  // namespace qz_agent
