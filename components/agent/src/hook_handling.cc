// What the manager does with a hook event: the terminals it concerns,
// repeated deliveries, slash-command suppression, root or child scope, the
// coordinator, and the settlement, resumption or status change that follows.

#include <algorithm>

#include <fmt/ranges.h>

#include "agent/agent_state_manager.h"
#include "agent/notification_text.h"
#include "debug_text.h"
#include "report.h"
#include "util/log.h"

namespace qz_agent {
namespace {

enum class Group { None, PromptAndAttention, Completion, Activity };

Group group_of(HookEvent event) {
  switch (event) {
    case HookEvent::SessionIdentified: return Group::None;
    case HookEvent::UserPromptSubmit:
    case HookEvent::PermissionRequest:
    case HookEvent::UserInputRequested:
    case HookEvent::PlanModePrompt: return Group::PromptAndAttention;
    case HookEvent::Stop:
    case HookEvent::AfterAgent:
    case HookEvent::TurnComplete:
    case HookEvent::ProviderExited:
    case HookEvent::ApiTurnCompleted: return Group::Completion;
    case HookEvent::SubagentStop:
    case HookEvent::ToolActivity: return Group::Activity;
  }
  return Group::None;
}

ProviderLifecycleEventKind coordinator_kind(HookEvent event) {
  switch (event) {
    case HookEvent::UserPromptSubmit: return ProviderLifecycleEventKind::RunStarted;
    case HookEvent::Stop:
    case HookEvent::AfterAgent:
    case HookEvent::ApiTurnCompleted: return ProviderLifecycleEventKind::CompletedTrusted;
    // A turn completion is not a trusted end of the run.
    case HookEvent::TurnComplete:
    case HookEvent::ProviderExited: return ProviderLifecycleEventKind::ProviderExited;
    case HookEvent::PermissionRequest:
    case HookEvent::UserInputRequested:
    case HookEvent::PlanModePrompt: return ProviderLifecycleEventKind::NeedsUserInput;
    default: return ProviderLifecycleEventKind::Heartbeat;
  }
}

bool expired(Instant stamp, Instant now, std::chrono::seconds window) { return now > stamp && now - stamp > window; }

}  // namespace

bool AgentStateManager::should_process_event_id(const std::optional<std::string>& key) {
  if (!key) return true;
  const Instant now = clock_();
  auto ids = hook_event_ids_.lock();
  while (!ids->order.empty() && expired(ids->order.front().second, now, kHookEventMemory)) {
    ids->seen.erase(ids->order.front().first);
    ids->order.pop_front();
  }
  if (ids->seen.contains(*key)) return false;
  // Bounded: a flood of distinct ids forgets the oldest first.
  while (ids->seen.size() >= kMaxHookEventIds) {
    ids->seen.erase(ids->order.front().first);
    ids->order.pop_front();
  }
  ids->seen.emplace(*key, now);
  ids->order.emplace_back(*key, now);
  return true;
}

void AgentStateManager::suppress_next_slash_command_lifecycle(std::string_view terminal_id) {
  slash_command_suppressions_.lock()->insert_or_assign(std::string(terminal_id), clock_());
}

void AgentStateManager::clear_slash_command_lifecycle_suppression(std::string_view terminal_id) {
  auto map = slash_command_suppressions_.lock();
  if (auto it = map->find(terminal_id); it != map->end()) map->erase(it);
}

void AgentStateManager::clear_slash_command_lifecycle_suppressions(const std::vector<std::string>& terminal_ids) {
  if (terminal_ids.empty()) return;
  auto map = slash_command_suppressions_.lock();
  for (const std::string& id : terminal_ids) map->erase(id);
}

void AgentStateManager::handle_hook_with_context(std::string_view terminal_id, HookEvent event, HookContext context) {
  if (!is_registered(terminal_id)) return;  // hooks of unknown terminals change nothing
  handle_hook_for_terminals({std::string(terminal_id)}, std::nullopt, event, context, true);
}

void AgentStateManager::handle_hook_for_worktree_with_context(std::string_view worktree_path, HookEvent event,
                                                              HookContext context) {
  std::vector<std::string> terminals = terminal_ids_for_worktree(worktree_path);
  if (event != HookEvent::SessionIdentified && context.session_id) {
    std::erase_if(terminals, [&](const std::string& t) { return session_id(t) != context.session_id; });
  }
  if (group_of(event) == Group::Completion) {
    std::erase_if(terminals, [&](const std::string& t) { return surface_for_terminal(t) == TerminalSurface::ApiChat; });
  }
  if (terminals.empty()) return;
  handle_hook_for_terminals(terminals, std::string(worktree_path), event, context, true);
}

ProviderLifecycleScope AgentStateManager::hook_scope(std::string_view terminal_id, const HookContext& context) {
  const auto active = active_root_turn_id(terminal_id);
  std::optional<std::string> root_session;
  {
    auto map = root_session_ids_.lock();
    if (auto it = map->find(terminal_id); it != map->end()) root_session = it->second;
  }
  if (active && context.turn_id && *active != *context.turn_id) return ProviderLifecycleScope::Child;
  if (root_session && context.session_id) {
    return *root_session == *context.session_id ? ProviderLifecycleScope::Root : ProviderLifecycleScope::Child;
  }
  if (root_session || context.session_id || active || context.turn_id) return ProviderLifecycleScope::Root;
  const CoordinatorSnapshot snapshot = coordinator_snapshot(terminal_id);
  if (!snapshot.binding.bound() || snapshot.binding.settled) return ProviderLifecycleScope::Unknown;
  return ProviderLifecycleScope::Root;
}

ProviderLifecycleScope AgentStateManager::scope_for_event(std::string_view terminal_id, HookEvent event,
                                                          const HookContext& context) {
  switch (event) {
    case HookEvent::SubagentStop:
    case HookEvent::ToolActivity: return hook_scope(terminal_id, context);
    case HookEvent::Stop:
    case HookEvent::AfterAgent:
    case HookEvent::TurnComplete:
    case HookEvent::ApiTurnCompleted: {
      const auto active = active_root_turn_id(terminal_id);
      if (active && context.turn_id) {
        return *active != *context.turn_id ? ProviderLifecycleScope::Child : ProviderLifecycleScope::Root;
      }
      const CoordinatorSnapshot snapshot = coordinator_snapshot(terminal_id);
      if (snapshot.binding.bound() && !snapshot.binding.settled) return ProviderLifecycleScope::Root;
      return hook_scope(terminal_id, context);
    }
    case HookEvent::ProviderExited: {
      const auto active = active_root_turn_id(terminal_id);
      const bool both_turns = active && context.turn_id;
      if (both_turns && *active != *context.turn_id) return ProviderLifecycleScope::Child;
      std::optional<std::string> root_session;
      {
        auto map = root_session_ids_.lock();
        if (auto it = map->find(terminal_id); it != map->end()) root_session = it->second;
      }
      if (root_session && context.session_id && !both_turns) {
        return *root_session != *context.session_id ? ProviderLifecycleScope::Child : ProviderLifecycleScope::Root;
      }
      return ProviderLifecycleScope::Root;
    }
    default: return ProviderLifecycleScope::Root;
  }
}

void AgentStateManager::handle_hook_for_terminals(const std::vector<std::string>& terminal_ids,
                                                  const std::optional<std::string>& worktree_path, HookEvent event,
                                                  const HookContext& context, bool from_hook) {
  const Group group = group_of(event);
  if (group == Group::None) return;
  const Instant now = clock_();

  // A slash command typed into the terminal sets off hooks of its own.
  std::vector<std::string> suppressed;
  if (from_hook && (event == HookEvent::UserPromptSubmit || group == Group::Completion)) {
    auto map = slash_command_suppressions_.lock();
    std::erase_if(*map, [&](const auto& entry) { return expired(entry.second, now, kSlashCommandSuppression); });
    if (!map->empty() && (event == HookEvent::UserPromptSubmit || (!context.session_id && !context.turn_id))) {
      for (const std::string& t : terminal_ids) {
        if (map->contains(t)) suppressed.push_back(t);
      }
    }
  }
  if (worktree_path && !suppressed.empty() && !context.session_id) {
    if (group == Group::Completion) clear_slash_command_lifecycle_suppressions(suppressed);
    return;
  }
  std::vector<std::string> targets;
  for (const std::string& t : terminal_ids) {
    if (std::find(suppressed.begin(), suppressed.end(), t) == suppressed.end()) targets.push_back(t);
  }
  if (group == Group::Completion) clear_slash_command_lifecycle_suppressions(suppressed);
  if (targets.empty()) return;

  const std::optional<std::string> body = notification_body(context.notification ? &*context.notification : nullptr);
  std::vector<LifecycleCoordinatorOutput> outputs;
  outputs.reserve(targets.size());
  for (const std::string& t : targets) {
    ProviderLifecycleEvent input;
    input.terminal_id = t;
    input.provider = "legacy";
    input.turn_id = context.turn_id;
    if (group != Group::Completion) input.session_id = context.session_id;
    input.notification_body = body;
    input.at = now;
    input.scope = scope_for_event(t, event, context);
    input.kind = coordinator_kind(event);
    LifecycleCoordinatorOutput out = coordinator_.lock()->apply(input);
    out.terminal_id = t;
    outputs.push_back(std::move(out));
  }

  if (group == Group::Completion) {
    bool settled_any = false;
    for (const LifecycleCoordinatorOutput& out : outputs) {
      const std::string& t = *out.terminal_id;
      if (hook_trace_ && util::log::enabled(util::log::Level::Info)) {
        QZ_LOG_TARGET(util::log::Level::Info, "qz_agent", "[agent] settle event={} tid={} status={} transition={} notification={}",
                      hook_event_name(event), t, input_status_name(out.status),
                      debug_optional_name(out.transition ? std::optional(transition_kind_name(*out.transition)) : std::nullopt),
                      debug_optional_name(out.notification ? std::optional(notification_kind_name(*out.notification))
                                                           : std::nullopt));
      }
      if (out.status != LifecycleCoordinatorInputStatus::Applied ||
          out.transition != LifecycleTransitionKind::SettledReview) {
        continue;
      }
      const bool trusted = out.notification == LifecycleNotificationKind::TrustedCompletion;
      auto transition = apply_review_settlement_from_coordinator(t, context, now, trusted);
      if (!transition) continue;
      settled_any = true;
      if (hook_trace_ && util::log::enabled(util::log::Level::Info)) {
        QZ_LOG_TARGET(util::log::Level::Info, "qz_agent", "[agent] settled tid={} state_after={}", t,
                      agent_state_name(get_state(t)));
      }
      if (trusted) queue_completed_notification(*transition, t);
    }
    if (settled_any) signal_state_change();
    return;
  }

  std::vector<std::string> applied;
  bool changed = false;
  for (const LifecycleCoordinatorOutput& out : outputs) {
    if (out.status != LifecycleCoordinatorInputStatus::Applied) continue;
    applied.push_back(*out.terminal_id);
    changed = changed || out.snapshot_changed;
  }
  if (applied.empty()) return;

  if (group == Group::PromptAndAttention) {
    handle_state_event(applied, event, context);
    return;
  }

  // Activity: a run that waited for the user is working again.
  const Instant resumed_at = clock_();
  std::vector<LifecycleTransition> transitions;
  for (const std::string& t : applied) {
    const uint8_t before = lifecycle_for_terminal(t).phase;
    {
      auto map = terminal_lifecycles_.lock();
      auto [it, inserted] = map->try_emplace(t, TerminalLifecycle::make_default(resumed_at));
      TerminalLifecycle& record = it->second;
      if (record.phase == 2) {
        record.state_changed_at = resumed_at;
        record.attention.reset();
        record.unseen = false;
        record.phase = 1;
      }
    }
    if (before == 2) {
      transitions.push_back(lifecycle_transition_with_turn(t, LifecycleTransitionKind::RunningResumed,
                                                           active_root_turn_id(t)));
    }
  }
  if (!transitions.empty()) {
    request_notifications_save();
    for (const LifecycleTransition& x : transitions) dispatch_lifecycle_transition(x);
    signal_state_change();
  }
  if (changed) signal_state_change();
}

void AgentStateManager::queue_completed_notification(const LifecycleTransition& transition,
                                                     std::string_view terminal_id) {
  LifecycleNotificationSignalIntent intent = terminal_intent(terminal_id, transition.worktree_path,
                                                             transition.turn_id, LifecycleSignalKind::Completed);
  intent.terminal_id = transition.terminal_id;
  intent.body = notification_body(transition.notification ? &*transition.notification : nullptr);
  intent.sound = notification_sounds_.lock()->task_complete;
  enqueue_notification_signal(lifecycle_notification_.first, std::move(intent));
}

}  // namespace qz_agent
