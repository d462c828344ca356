#pragma once
// The decision table of the lifecycle coordinator: where a terminal's run
// stands, plus one lifecycle signal, gives what the run becomes. Pure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agent/lifecycle_events.h"
#include "agent/types.h"

namespace qz_agent {

enum class TerminalOutcome : uint8_t { Completed, Errored, Cancelled, Abandoned, Interrupted, TransportLost, Teardown };

enum class DecisionStatus : uint8_t { Applied, DroppedSettledRun, DroppedChildScope, Ignored };

struct LifecycleSignal {
  enum class Kind : uint8_t { Outcome, RunStarted, Heartbeat, NeedsUserInput };
  Kind kind = Kind::Heartbeat;
  TerminalOutcome outcome = TerminalOutcome::Completed;  // meaningful for Outcome

  static LifecycleSignal of(TerminalOutcome o) { return {Kind::Outcome, o}; }
  static LifecycleSignal of(Kind k) { return {k, TerminalOutcome::Completed}; }
};

struct LifecycleEnvelope {
  LifecycleSignal signal;
  ProviderLifecycleScope scope = ProviderLifecycleScope::Root;
  std::optional<RunKey> run_key;
  Instant at{};
  std::optional<std::string> notification_body;
};

struct LifecycleRunState {
  std::optional<RunKey> run_key;
  bool settled = false;
  AgentState state = AgentState::Idle;
};

struct LifecycleDecision {
  bool settles = false;
  DecisionStatus status = DecisionStatus::Ignored;
  AgentState state = AgentState::Idle;
  std::optional<LifecycleNotificationKind> notification;
  std::optional<LifecycleTransitionKind> transition;

  bool operator==(const LifecycleDecision&) const = default;
};

LifecycleDecision next_lifecycle(const LifecycleRunState& run, const LifecycleEnvelope& envelope);

// The envelope of a provider event: its kind as a signal, scope, instant and
// body, keyed by its turn id when it has one.
LifecycleEnvelope envelope_from_provider_event(const ProviderLifecycleEvent& event);

std::string_view outcome_name(TerminalOutcome outcome);
std::string_view decision_status_name(DecisionStatus status);

}  // namespace qz_agent
