#pragma once
// Decides, for every terminal that runs an agent, which run the terminal is
// bound to and where that run stands: idle, working, settled into review or
// settled into permission.
//
// Every lifecycle-relevant input of a terminal goes through `apply`, which
// answers whether it was applied, ignored, rejected or dropped, the state the
// terminal is now in, the transition that happened and the notification it
// deserves. One binding per terminal carries a settled flag, so late or
// repeated completions of a finished run are dropped instead of notifying
// twice; child (subagent) scopes never settle the root run; duplicate event
// ids, cancelled runs and user-cancel marks are remembered for 600 seconds.
//
// The coordinator never reads a clock (every input carries its instant),
// never notifies and has no locking: the agent state manager owns one behind
// its mutex. With tracing on, every decision is kept per terminal in a ring
// of the last 64 lines.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "agent/lifecycle_envelope.h"
#include "agent/lifecycle_events.h"
#include "agent/string_map.h"

namespace qz_agent {

inline constexpr size_t kLifecycleTraceLines = 64;
inline constexpr size_t kMaxChildSessions = 32;
inline constexpr std::chrono::seconds kLifecycleMemory{600};
// Bounds the duplicate-event memory of a provider that floods event ids.
inline constexpr size_t kMaxSeenEventIds = 4096;

struct LifecycleCoordinatorOutput {
  std::optional<std::string> terminal_id;
  // The input changed the snapshot without a transition (a new child session).
  bool snapshot_changed = false;
  LifecycleCoordinatorInputStatus status = LifecycleCoordinatorInputStatus::Ignored;
  std::optional<LifecycleNotificationKind> notification;
  // Present when the decision table was consulted.
  std::optional<DecisionStatus> decision;
  std::optional<LifecycleTransitionKind> transition;

  bool operator==(const LifecycleCoordinatorOutput&) const = default;
};

struct TerminalLifecycleRecord {
  std::deque<std::string> trace;
  LifecycleBindingSnapshot binding;
  std::optional<std::string> notification_body;
  std::optional<Instant> last_event_at;
  std::optional<Instant> last_activity_at;
  std::set<std::string, std::less<>> child_session_ids;
  AgentState state = AgentState::Idle;

  // Every field but the trace has its default value.
  bool pristine() const;
};

// A copy of one record without its trace.
struct CoordinatorSnapshot {
  LifecycleBindingSnapshot binding;
  std::optional<std::string> notification_body;
  std::optional<Instant> last_event_at;
  std::optional<Instant> last_activity_at;
  uint64_t child_session_count = 0;
  AgentState state = AgentState::Idle;

  bool operator==(const CoordinatorSnapshot&) const = default;
};

class LifecycleCoordinator {
 public:
  explicit LifecycleCoordinator(bool trace_enabled = false) : trace_enabled_(trace_enabled) {}

  LifecycleCoordinatorOutput apply(const LifecycleCoordinatorInput& input);
  // Applies an outcome to the terminal's current run.
  LifecycleCoordinatorOutput apply_terminal_outcome(std::string_view terminal_id, TerminalOutcome outcome, Instant at);
  // Appends "{description} status=..." to the terminal's trace when it has a
  // record.
  void record_trace(const std::optional<std::string>& terminal_id, std::string_view description,
                    const LifecycleCoordinatorOutput& output);

  CoordinatorSnapshot snapshot(std::string_view terminal_id) const;
  std::vector<std::string> trace(std::string_view terminal_id) const;
  void clear_terminal(std::string_view terminal_id);
  // Forgets the terminal's user-cancel mark and its cancelled runs.
  void clear_user_cancelled(std::string_view terminal_id);

  // Some record has a bound, unsettled run.
  bool has_pending_run() const;
  bool trace_enabled() const { return trace_enabled_; }

 private:
  struct CancelledBindingKey {
    std::string terminal_id;
    std::optional<std::string> provider;
    std::optional<std::string> run_id;
    std::optional<std::string> turn_id;
    std::optional<std::string> session_id;
    auto operator<=>(const CancelledBindingKey&) const = default;
  };

  TerminalLifecycleRecord& record_for(std::string_view terminal_id);
  LifecycleCoordinatorOutput apply_provider_event(const ProviderLifecycleEvent& event);
  LifecycleCoordinatorOutput apply_root_run_started(const ProviderLifecycleEvent& event);
  LifecycleCoordinatorOutput apply_heartbeat(const ProviderLifecycleEvent& event);
  LifecycleCoordinatorOutput apply_settlement(const ProviderLifecycleEvent& event);
  LifecycleCoordinatorOutput apply_lifecycle_decision(TerminalLifecycleRecord& record, std::string_view terminal_id,
                                                      const LifecycleEnvelope& envelope);
  bool matches_cancelled_run(const ProviderLifecycleEvent& event) const;
  void prune_memories(Instant at);

  StringMap<TerminalLifecycleRecord> records_;
  StringMap<Instant> seen_event_ids_;
  std::map<CancelledBindingKey, Instant> cancelled_bindings_;
  StringMap<Instant> user_cancelled_;
  uint64_t next_synthetic_run_ = 0;
  bool trace_enabled_ = false;
};

// The description of an input as it appears in trace lines.
std::string describe_input(const LifecycleCoordinatorInput& input);

}  // namespace qz_agent
