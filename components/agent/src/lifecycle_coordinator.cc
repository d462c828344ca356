#include "agent/lifecycle_coordinator.h"

#include <algorithm>

#include <fmt/format.h>

#include "debug_text.h"

namespace qz_agent {
namespace {

using Status = LifecycleCoordinatorInputStatus;

LifecycleCoordinatorOutput output_for(std::string_view terminal_id, Status status) {
  LifecycleCoordinatorOutput out;
  out.terminal_id = std::string(terminal_id);
  out.status = status;
  return out;
}

// Older than the memory window; an instant after `now` counts as 0 s old.
bool expired(Instant stamp, Instant now) { return now > stamp && now - stamp > kLifecycleMemory; }

std::string_view input_terminal(const LifecycleCoordinatorInput& input) {
  return std::visit(
      [](const auto& in) -> std::string_view {
        if constexpr (requires { in.terminal_id; }) {
          return in.terminal_id;
        } else {
          return {};
        }
      },
      input);
}

// Copies the event's ids into the binding where it lacks them; a provider or
// id that contradicts the binding is a conflict. Ids filled before the
// conflicting one stay filled.
bool merge_binding(LifecycleBindingSnapshot& binding, const ProviderLifecycleEvent& event) {
  if (!binding.provider || *binding.provider != event.provider) return true;
  for (auto [mine, theirs] : {std::pair{&binding.run_id, &event.run_id}, std::pair{&binding.turn_id, &event.turn_id},
                              std::pair{&binding.session_id, &event.session_id}}) {
    if (!*theirs) continue;
    if (!*mine) {
      *mine = *theirs;
    } else if (**mine != **theirs) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool TerminalLifecycleRecord::pristine() const {
  return binding == LifecycleBindingSnapshot{} && !notification_body && !last_event_at && !last_activity_at &&
         child_session_ids.empty() && state == AgentState::Idle;
}

TerminalLifecycleRecord& LifecycleCoordinator::record_for(std::string_view terminal_id) {
  auto it = records_.find(terminal_id);
  if (it == records_.end()) it = records_.emplace(std::string(terminal_id), TerminalLifecycleRecord{}).first;
  return it->second;
}

LifecycleCoordinatorOutput LifecycleCoordinator::apply_lifecycle_decision(TerminalLifecycleRecord& record,
                                                                          std::string_view terminal_id,
                                                                          const LifecycleEnvelope& envelope) {
  LifecycleDecision decision =
      next_lifecycle({record.binding.run_key, record.binding.settled, record.state}, envelope);
  if (decision.status == DecisionStatus::Applied) {
    record.state = decision.state;
    if (envelope.run_key) record.binding.run_key = envelope.run_key;
    if (decision.settles) {
      record.binding.settled = true;
      record.child_session_ids.clear();
    }
    record.last_event_at = record.last_event_at ? std::max(*record.last_event_at, envelope.at) : envelope.at;
    if (envelope.notification_body) record.notification_body = envelope.notification_body;
  }
  LifecycleCoordinatorOutput out;
  out.terminal_id = std::string(terminal_id);
  switch (decision.status) {
    case DecisionStatus::Applied: out.status = Status::Applied; break;
    case DecisionStatus::Ignored: out.status = Status::Ignored; break;
    case DecisionStatus::DroppedSettledRun:
    case DecisionStatus::DroppedChildScope: out.status = Status::DroppedDuplicateEvent; break;
  }
  out.decision = decision.status;
  out.notification = decision.notification;
  out.transition = decision.transition;
  return out;
}

LifecycleCoordinatorOutput LifecycleCoordinator::apply_terminal_outcome(std::string_view terminal_id,
                                                                        TerminalOutcome outcome, Instant at) {
  TerminalLifecycleRecord& record = record_for(terminal_id);
  LifecycleEnvelope envelope{LifecycleSignal::of(outcome), ProviderLifecycleScope::Root, record.binding.run_key, at,
                             std::nullopt};
  return apply_lifecycle_decision(record, terminal_id, envelope);
}

LifecycleCoordinatorOutput LifecycleCoordinator::apply(const LifecycleCoordinatorInput& input) {
  std::optional<std::string> description;
  if (trace_enabled_) description = describe_input(input);

  const std::string_view terminal = input_terminal(input);
  bool had_record = false;
  if (auto it = records_.find(terminal); it != records_.end()) had_record = !it->second.pristine();

  LifecycleCoordinatorOutput out = std::visit(
      [&](const auto& in) -> LifecycleCoordinatorOutput {
        using T = std::decay_t<decltype(in)>;
        if constexpr (std::is_same_v<T, SettleTickInput>) {
          return LifecycleCoordinatorOutput{};
        } else if constexpr (std::is_same_v<T, PtyOutputInput>) {
          record_for(in.terminal_id).last_activity_at = in.at;
          return output_for(in.terminal_id, Status::Ignored);
        } else if constexpr (std::is_same_v<T, AttentionAcknowledgedInput>) {
          TerminalLifecycleRecord& record = record_for(in.terminal_id);
          const bool resting = !record.binding.bound() || record.binding.settled;
          if ((record.state == AgentState::Review || record.state == AgentState::Permission) && resting) {
            record.state = AgentState::Idle;
            record.binding = {};
            record.notification_body.reset();
            record.last_event_at = record.last_event_at ? std::max(*record.last_event_at, in.at) : in.at;
            auto applied = output_for(in.terminal_id, Status::Applied);
            applied.notification = LifecycleNotificationKind::StateCleared;
            applied.transition = LifecycleTransitionKind::ClearedToIdle;
            return applied;
          }
          return output_for(in.terminal_id, Status::Ignored);
        } else if constexpr (std::is_same_v<T, UserCancelledInput>) {
          auto it = records_.find(in.terminal_id);
          if (it != records_.end()) {
            const LifecycleBindingSnapshot& b = it->second.binding;
            if (b.run_id || b.turn_id || b.session_id) {
              cancelled_bindings_.insert_or_assign(
                  CancelledBindingKey{in.terminal_id, b.provider, b.run_id, b.turn_id, b.session_id}, in.at);
            }
          }
          user_cancelled_.insert_or_assign(in.terminal_id, in.at);
          if (it == records_.end()) return output_for(in.terminal_id, Status::Ignored);
          return apply_terminal_outcome(in.terminal_id, TerminalOutcome::Interrupted, in.at);
        } else if constexpr (std::is_same_v<T, ProviderProcessExitedInput>) {
          TerminalLifecycleRecord& record = record_for(in.terminal_id);
          const LifecycleBindingSnapshot& b = record.binding;
          if (!b.bound()) return output_for(in.terminal_id, Status::Ignored);
          if (b.settled && record.state != AgentState::Permission) return output_for(in.terminal_id, Status::Ignored);
          if (*b.provider == in.provider) return apply_terminal_outcome(in.terminal_id, TerminalOutcome::Abandoned, in.at);
          return output_for(in.terminal_id, Status::RejectedConflictingBinding);
        } else {
          return apply_provider_event(in);
        }
      },
      input);

  const bool pty = std::holds_alternative<PtyOutputInput>(input);
  if (!had_record && !pty && out.status != Status::Applied) {
    auto it = records_.find(terminal);
    if (it != records_.end() && it->second.pristine() && it->second.trace.empty()) records_.erase(it);
  }
  if (description) record_trace(out.terminal_id, *description, out);
  return out;
}

void LifecycleCoordinator::prune_memories(Instant at) {
  std::erase_if(cancelled_bindings_, [&](const auto& entry) { return expired(entry.second, at); });
  std::erase_if(user_cancelled_, [&](const auto& entry) { return expired(entry.second, at); });
}

bool LifecycleCoordinator::matches_cancelled_run(const ProviderLifecycleEvent& event) const {
  const bool root_start =
      event.kind == ProviderLifecycleEventKind::RunStarted && event.scope == ProviderLifecycleScope::Root;
  auto equal = [](const std::optional<std::string>& a, const std::optional<std::string>& b) { return a && b && *a == *b; };
  auto absent_or_equal = [](const std::optional<std::string>& key, const std::optional<std::string>& value) {
    return !key || (value && *key == *value);
  };
  for (const auto& [key, at] : cancelled_bindings_) {
    if (key.terminal_id != event.terminal_id) continue;
    if (key.provider && *key.provider != event.provider) continue;
    if (!absent_or_equal(key.session_id, event.session_id)) continue;
    if (root_start) {
      if (equal(key.run_id, event.run_id) || equal(key.turn_id, event.turn_id)) return true;
    } else if (absent_or_equal(key.run_id, event.run_id) && absent_or_equal(key.turn_id, event.turn_id)) {
      return true;
    }
  }
  return false;
}

LifecycleCoordinatorOutput LifecycleCoordinator::apply_provider_event(const ProviderLifecycleEvent& event) {
  const Instant at = event.at;
  prune_memories(at);

  if (event.event_id) {
    std::erase_if(seen_event_ids_, [&](const auto& entry) { return expired(entry.second, at); });
    if (seen_event_ids_.contains(*event.event_id)) return output_for(event.terminal_id, Status::DroppedDuplicateEvent);
    if (seen_event_ids_.size() >= kMaxSeenEventIds) {
      auto oldest = std::min_element(seen_event_ids_.begin(), seen_event_ids_.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
      seen_event_ids_.erase(oldest);
    }
    seen_event_ids_.emplace(*event.event_id, at);
  }

  if (matches_cancelled_run(event)) return output_for(event.terminal_id, Status::Ignored);

  const bool root = event.scope == ProviderLifecycleScope::Root;
  const bool root_start = event.kind == ProviderLifecycleEventKind::RunStarted && root;
  if (auto mark = user_cancelled_.find(event.terminal_id); mark != user_cancelled_.end()) {
    auto it = records_.find(event.terminal_id);
    const bool live = it != records_.end() && it->second.binding.bound() && !it->second.binding.settled;
    if (!live) {
      if (!root_start) return output_for(event.terminal_id, Status::Ignored);
      user_cancelled_.erase(mark);
    }
  }

  if (root_start) return apply_root_run_started(event);
  if (event.kind == ProviderLifecycleEventKind::RunStarted || event.kind == ProviderLifecycleEventKind::Heartbeat) {
    return apply_heartbeat(event);
  }
  if (!root) {
    // A subagent's own lifecycle keeps the root run fresh without settling it.
    auto it = records_.find(event.terminal_id);
    if (it != records_.end()) {
      TerminalLifecycleRecord& record = it->second;
      const LifecycleBindingSnapshot& b = record.binding;
      auto carried_matches = [](const std::optional<std::string>& carried, const std::optional<std::string>& bound) {
        return !carried || (bound && *bound == *carried);
      };
      if (b.bound() && !b.settled && *b.provider == event.provider && carried_matches(event.run_id, b.run_id) &&
          carried_matches(event.turn_id, b.turn_id) && carried_matches(event.session_id, b.session_id)) {
        record.last_event_at = at;
      }
    }
  }
  return apply_settlement(event);
}

LifecycleCoordinatorOutput LifecycleCoordinator::apply_root_run_started(const ProviderLifecycleEvent& event) {
  RunKey key = event.turn_id ? RunKey::turn(*event.turn_id) : RunKey::synthetic(next_synthetic_run_++);
  TerminalLifecycleRecord& record = record_for(event.terminal_id);
  record.binding = LifecycleBindingSnapshot{event.provider, event.run_id, event.turn_id, event.session_id,
                                            std::move(key), event.at, false};
  record.child_session_ids.clear();
  record.state = AgentState::Working;
  record.last_event_at = event.at;
  record.last_activity_at = event.at;
  record.notification_body.reset();
  auto out = output_for(event.terminal_id, Status::Applied);
  out.decision = DecisionStatus::Applied;
  out.transition = LifecycleTransitionKind::EnteredWorking;
  return out;
}

LifecycleCoordinatorOutput LifecycleCoordinator::apply_heartbeat(const ProviderLifecycleEvent& event) {
  TerminalLifecycleRecord& record = record_for(event.terminal_id);
  LifecycleBindingSnapshot& b = record.binding;
  if (record.state == AgentState::Permission && b.settled) {
    if (merge_binding(b, event)) return output_for(event.terminal_id, Status::RejectedConflictingBinding);
    b.settled = false;
    record.state = AgentState::Working;
    record.last_event_at = event.at;
    auto out = output_for(event.terminal_id, Status::Applied);
    out.transition = LifecycleTransitionKind::RunningResumed;
    return out;
  }
  if (!b.bound() || b.settled) return output_for(event.terminal_id, Status::Ignored);

  auto out = output_for(event.terminal_id, Status::Applied);
  if (event.scope == ProviderLifecycleScope::Child && *b.provider == event.provider && b.session_id &&
      event.session_id && *b.session_id != *event.session_id) {
    if (record.child_session_ids.size() < kMaxChildSessions) {
      out.snapshot_changed = record.child_session_ids.insert(*event.session_id).second;
    }
    record.last_event_at = event.at;
    return out;
  }
  if (merge_binding(b, event)) return output_for(event.terminal_id, Status::RejectedConflictingBinding);
  record.last_event_at = event.at;
  return out;
}

LifecycleCoordinatorOutput LifecycleCoordinator::apply_settlement(const ProviderLifecycleEvent& event) {
  TerminalLifecycleRecord& record = record_for(event.terminal_id);
  if (event.scope != ProviderLifecycleScope::Root) {
    return apply_lifecycle_decision(record, event.terminal_id, envelope_from_provider_event(event));
  }
  LifecycleBindingSnapshot& b = record.binding;
  if (!b.bound() || b.settled) {
    const bool binds_on_the_spot = event.kind == ProviderLifecycleEventKind::NeedsUserInput ||
                                   event.kind == ProviderLifecycleEventKind::CompletedTrusted ||
                                   event.kind == ProviderLifecycleEventKind::ProviderExited;
    if (b.bound() || !binds_on_the_spot) return output_for(event.terminal_id, Status::Ignored);
    // A completion or question without a preceding start still settles.
    b = LifecycleBindingSnapshot{event.provider,
                                 event.run_id,
                                 event.turn_id,
                                 event.session_id,
                                 event.turn_id ? std::optional(RunKey::turn(*event.turn_id)) : std::nullopt,
                                 event.at,
                                 false};
    record.last_activity_at = event.at;
  }
  if (merge_binding(b, event)) return output_for(event.terminal_id, Status::RejectedConflictingBinding);
  return apply_lifecycle_decision(record, event.terminal_id, envelope_from_provider_event(event));
}

void LifecycleCoordinator::record_trace(const std::optional<std::string>& terminal_id, std::string_view description,
                                        const LifecycleCoordinatorOutput& output) {
  if (!terminal_id) return;
  auto it = records_.find(*terminal_id);
  if (it == records_.end()) return;
  std::string decision =
      output.decision ? fmt::format(" decision={}", decision_status_name(*output.decision)) : std::string();
  std::string line = fmt::format(
      "{} status={}{} transition={} notification={} snapshot_changed={}", description,
      input_status_name(output.status), decision,
      debug_optional_name(output.transition ? std::optional(transition_kind_name(*output.transition)) : std::nullopt),
      debug_optional_name(output.notification ? std::optional(notification_kind_name(*output.notification))
                                              : std::nullopt),
      output.snapshot_changed);
  auto& trace = it->second.trace;
  trace.push_back(std::move(line));
  while (trace.size() > kLifecycleTraceLines) trace.pop_front();
}

CoordinatorSnapshot LifecycleCoordinator::snapshot(std::string_view terminal_id) const {
  auto it = records_.find(terminal_id);
  if (it == records_.end()) return {};
  const TerminalLifecycleRecord& r = it->second;
  return {r.binding, r.notification_body, r.last_event_at, r.last_activity_at, r.child_session_ids.size(), r.state};
}

std::vector<std::string> LifecycleCoordinator::trace(std::string_view terminal_id) const {
  auto it = records_.find(terminal_id);
  if (it == records_.end()) return {};
  return {it->second.trace.begin(), it->second.trace.end()};
}

void LifecycleCoordinator::clear_terminal(std::string_view terminal_id) {
  if (auto it = records_.find(terminal_id); it != records_.end()) records_.erase(it);
}

void LifecycleCoordinator::clear_user_cancelled(std::string_view terminal_id) {
  if (auto it = user_cancelled_.find(terminal_id); it != user_cancelled_.end()) user_cancelled_.erase(it);
  std::erase_if(cancelled_bindings_, [&](const auto& entry) { return entry.first.terminal_id == terminal_id; });
}

bool LifecycleCoordinator::has_pending_run() const {
  return std::any_of(records_.begin(), records_.end(),
                     [](const auto& entry) { return entry.second.binding.bound() && !entry.second.binding.settled; });
}

std::string describe_input(const LifecycleCoordinatorInput& input) {
  return std::visit(
      [](const auto& in) -> std::string {
        using T = std::decay_t<decltype(in)>;
        if constexpr (std::is_same_v<T, ProviderLifecycleEvent>) {
          return fmt::format(
              "input=ProviderEvent kind={} terminal={} provider={} scope={} run_id={} turn_id={} session_id={} "
              "event_id={}",
              event_kind_name(in.kind), in.terminal_id, in.provider, scope_name(in.scope), debug_optional(in.run_id),
              debug_optional(in.turn_id), debug_optional(in.session_id), debug_optional(in.event_id));
        } else if constexpr (std::is_same_v<T, PtyOutputInput>) {
          return fmt::format("input=PtyOutput terminal={}", in.terminal_id);
        } else if constexpr (std::is_same_v<T, ProviderProcessExitedInput>) {
          return fmt::format("input=ProviderProcessExited terminal={} provider={}", in.terminal_id, in.provider);
        } else if constexpr (std::is_same_v<T, UserCancelledInput>) {
          return fmt::format("input=UserCancelled terminal={}", in.terminal_id);
        } else if constexpr (std::is_same_v<T, AttentionAcknowledgedInput>) {
          return fmt::format("input=AttentionAcknowledged terminal={}", in.terminal_id);
        } else {
          return "input=SettleTick";
        }
      },
      input);
}

}  // namespace qz_agent
