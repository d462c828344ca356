#pragma once
// What the lifecycle coordinator is told about a terminal: provider
// lifecycle events with their scope, terminal output, process exits, the
// user cancelling or looking; and the run a terminal is bound to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "agent/types.h"

namespace qz_agent {

enum class ProviderLifecycleEventKind : uint8_t { RunStarted, Heartbeat, NeedsUserInput, CompletedTrusted, Aborted, ProviderExited };

// `Root` is the terminal's main agent, `Child` a subagent of it, `Unknown` an
// event that the hook routing could not classify.
enum class ProviderLifecycleScope : uint8_t { Root, Child, Unknown };

enum class LifecycleCoordinatorInputStatus : uint8_t { Applied, Ignored, RejectedConflictingBinding, DroppedDuplicateEvent };

enum class LifecycleNotificationKind : uint8_t { TrustedCompletion, NeedsUserInput, StateCleared };

// The coordinator produces only the last five kinds; the first four are the
// manager's own transitions.
enum class LifecycleTransitionKind : uint8_t {
  TurnStarted,
  Finished,
  InputRequired,
  Cleared,
  RunningResumed,
  EnteredWorking,
  SettledReview,
  SettledPermission,
  ClearedToIdle,
};

// The identity of a run inside a binding: a turn id, or a number drawn from
// the coordinator's counter when the run started without one.
struct RunKey {
  struct Turn {
    std::string turn_id;
    bool operator==(const Turn&) const = default;
  };
  struct Synthetic {
    uint64_t number = 0;
    bool operator==(const Synthetic&) const = default;
  };
  std::variant<Turn, Synthetic> value;

  static RunKey turn(std::string id) { return RunKey{Turn{std::move(id)}}; }
  static RunKey synthetic(uint64_t n) { return RunKey{Synthetic{n}}; }
  bool operator==(const RunKey&) const = default;
};

// The run a terminal is bound to; bound when `provider` is present.
struct LifecycleBindingSnapshot {
  std::optional<std::string> provider;
  std::optional<std::string> run_id;
  std::optional<std::string> turn_id;
  std::optional<std::string> session_id;
  std::optional<RunKey> run_key;
  std::optional<Instant> bound_at;
  // The run reached a resting state; later completions of it are not applied.
  bool settled = false;

  bool bound() const { return provider.has_value(); }
  bool operator==(const LifecycleBindingSnapshot&) const = default;
};

struct ProviderLifecycleEvent {
  std::string terminal_id;
  std::string provider;
  std::optional<std::string> event_id;
  std::optional<std::string> run_id;
  std::optional<std::string> turn_id;
  std::optional<std::string> session_id;
  std::optional<std::string> notification_body;
  Instant at{};
  ProviderLifecycleScope scope = ProviderLifecycleScope::Root;
  ProviderLifecycleEventKind kind = ProviderLifecycleEventKind::Heartbeat;
};

struct PtyOutputInput {
  std::string terminal_id;
  Instant at{};
};
struct ProviderProcessExitedInput {
  std::string terminal_id;
  std::string provider;
  Instant at{};
};
struct UserCancelledInput {
  std::string terminal_id;
  Instant at{};
};
struct AttentionAcknowledgedInput {
  std::string terminal_id;
  Instant at{};
};
struct SettleTickInput {
  Instant at{};
};

using LifecycleCoordinatorInput = std::variant<ProviderLifecycleEvent, PtyOutputInput, ProviderProcessExitedInput,
                                               UserCancelledInput, AttentionAcknowledgedInput, SettleTickInput>;

std::string_view event_kind_name(ProviderLifecycleEventKind kind);
std::string_view scope_name(ProviderLifecycleScope scope);
std::string_view input_status_name(LifecycleCoordinatorInputStatus status);
std::string_view notification_kind_name(LifecycleNotificationKind kind);
std::string_view transition_kind_name(LifecycleTransitionKind kind);

}  // namespace qz_agent
