#include "agent/lifecycle_envelope.h"

namespace qz_agent {

LifecycleDecision next_lifecycle(const LifecycleRunState& run, const LifecycleEnvelope& envelope) {
  using Kind = LifecycleSignal::Kind;
  const bool root = envelope.scope == ProviderLifecycleScope::Root;
  Kind kind = envelope.signal.kind;
  if (kind == Kind::RunStarted && !root) kind = Kind::Heartbeat;
  const bool completed = kind == Kind::Outcome && envelope.signal.outcome == TerminalOutcome::Completed;

  if ((kind == Kind::NeedsUserInput || kind == Kind::Outcome) && !root) {
    return {false, DecisionStatus::DroppedChildScope, run.state, std::nullopt, std::nullopt};
  }

  // A settled run drops what would settle or wake it again, unless the event
  // clearly belongs to another run. A non-completion outcome while waiting in
  // Permission still applies (the user cancelled or the process ended).
  const bool check_duplicate =
      run.settled && ((kind == Kind::Outcome && !completed && run.state != AgentState::Permission) || completed ||
                      kind == Kind::Heartbeat || kind == Kind::NeedsUserInput);
  if (check_duplicate && (!run.run_key || !envelope.run_key || *run.run_key == *envelope.run_key)) {
    return {false, DecisionStatus::DroppedSettledRun, run.state, std::nullopt, std::nullopt};
  }

  switch (kind) {
    case Kind::RunStarted:
      return {false, DecisionStatus::Applied, AgentState::Working, std::nullopt, LifecycleTransitionKind::EnteredWorking};
    case Kind::Heartbeat:
      return {false, DecisionStatus::Ignored, run.state, std::nullopt, std::nullopt};
    case Kind::NeedsUserInput:
      return {true, DecisionStatus::Applied, AgentState::Permission, LifecycleNotificationKind::NeedsUserInput,
              LifecycleTransitionKind::SettledPermission};
    case Kind::Outcome:
      break;
  }
  switch (envelope.signal.outcome) {
    case TerminalOutcome::Completed:
      return {true, DecisionStatus::Applied, AgentState::Review, LifecycleNotificationKind::TrustedCompletion,
              LifecycleTransitionKind::SettledReview};
    case TerminalOutcome::Interrupted:
    case TerminalOutcome::Teardown:
      return {true, DecisionStatus::Applied, AgentState::Idle, LifecycleNotificationKind::StateCleared,
              LifecycleTransitionKind::ClearedToIdle};
    case TerminalOutcome::Errored:
    case TerminalOutcome::Cancelled:
    case TerminalOutcome::Abandoned:
    case TerminalOutcome::TransportLost:
      break;
  }
  return {true, DecisionStatus::Applied, AgentState::Review, std::nullopt, LifecycleTransitionKind::SettledReview};
}

LifecycleEnvelope envelope_from_provider_event(const ProviderLifecycleEvent& event) {
  using Kind = LifecycleSignal::Kind;
  LifecycleSignal signal;
  switch (event.kind) {
    case ProviderLifecycleEventKind::RunStarted: signal = LifecycleSignal::of(Kind::RunStarted); break;
    case ProviderLifecycleEventKind::Heartbeat: signal = LifecycleSignal::of(Kind::Heartbeat); break;
    case ProviderLifecycleEventKind::NeedsUserInput: signal = LifecycleSignal::of(Kind::NeedsUserInput); break;
    case ProviderLifecycleEventKind::CompletedTrusted: signal = LifecycleSignal::of(TerminalOutcome::Completed); break;
    case ProviderLifecycleEventKind::Aborted: signal = LifecycleSignal::of(TerminalOutcome::Cancelled); break;
    case ProviderLifecycleEventKind::ProviderExited: signal = LifecycleSignal::of(TerminalOutcome::Completed); break;
  }
  LifecycleEnvelope envelope{signal, event.scope, std::nullopt, event.at, event.notification_body};
  if (event.turn_id) envelope.run_key = RunKey::turn(*event.turn_id);
  return envelope;
}

std::string_view outcome_name(TerminalOutcome outcome) {
  switch (outcome) {
    case TerminalOutcome::Completed: return "Completed";
    case TerminalOutcome::Errored: return "Errored";
    case TerminalOutcome::Cancelled: return "Cancelled";
    case TerminalOutcome::Abandoned: return "Abandoned";
    case TerminalOutcome::Interrupted: return "Interrupted";
    case TerminalOutcome::TransportLost: return "TransportLost";
    case TerminalOutcome::Teardown: return "Teardown";
  }
  return "";
}

std::string_view decision_status_name(DecisionStatus status) {
  switch (status) {
    case DecisionStatus::Applied: return "Applied";
    case DecisionStatus::DroppedSettledRun: return "DroppedSettledRun";
    case DecisionStatus::DroppedChildScope: return "DroppedChildScope";
    case DecisionStatus::Ignored: return "Ignored";
  }
  return "";
}

}  // namespace qz_agent
