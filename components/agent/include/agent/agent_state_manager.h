#pragma once
// The single owner of what the application knows about the agents in its
// terminals and chat tabs.
//
// For every terminal: the worktree, branch, workspace and surface it was
// registered with; the provider session and turn it runs; the legacy status
// record; and, through the lifecycle coordinator, the run it is bound to and
// where that run stands. Hooks (through the hook endpoint and router), the
// workspaces, the chat providers and the local API all report here, from any
// thread; every operation is a few look-ups under short per-map locks.
//
// The application reaches its main thread through four channels, whose
// receivers it takes after construction and drains on the main thread
// (a waker on each can post the drain to the main loop):
//   state_change_receiver()           a tick: agent state changed, redraw
//   settled_review_receiver()         a worktree whose run settled into review
//   lifecycle_notification_receiver() a request to notify (or to withdraw)
//   prompt_submit_receiver()          a prompt was submitted (tab titles)
// No send on them ever waits.
//
//   auto manager = std::make_shared<AgentStateManager>(ManagerOptions::from_environment());
//   manager->register_session_with_workspace("t1", "/src/app", "main", "ws-1", TerminalSurface::TerminalSession);
//   manager->get_state("t1");   // AgentState::Idle
//
// The manager's own threads (the notifications writer, session discovery)
// end when it is destroyed; `flush_notifications` writes the file before quit.
//
// Lock order where locks nest: root_turn_ids before root_session_ids;
// session_ids before exact_session_ids; worktree_map before
// terminal_branches; worktree_map, prompt_counts, terminal_lifecycles;
// worktree_map, terminal_lifecycles, coordinator. The coordinator's lock is
// always the innermost.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "agent/channel.h"
#include "agent/lifecycle_coordinator.h"
#include "agent/persistence.h"
#include "agent/session_lookup.h"
#include "agent/string_map.h"
#include "agent/types.h"

namespace qz_agent {

inline constexpr uint16_t kPreferredHookPort = 31416;
inline constexpr size_t kSettledReviewCapacity = 16;
inline constexpr std::chrono::seconds kHookEventMemory{600};
inline constexpr std::chrono::seconds kSlashCommandSuppression{5};
// Bounds on what hooks alone can make the manager remember.
inline constexpr size_t kMaxHookEventIds = 16384;
inline constexpr size_t kMaxUnregisteredSessionTerminals = 256;
inline constexpr std::chrono::seconds kUnregisteredSessionMemory{600};
inline constexpr size_t kMaxCarriedNotificationEntries = 1024;

struct ManagerOptions {
  uint16_t hook_port = kPreferredHookPort;
  NotificationSoundSettings sounds;
  // QUORVEX_LIFECYCLE_TRACE is exactly "1": the coordinator traces decisions.
  bool lifecycle_trace = false;
  // QUORVEX_HOOK_TRACE is present: one line per routed hook and settlement.
  bool hook_trace = false;
  // Where notifications.json lives (~/.quorvex); nothing is read or written
  // without one.
  std::optional<std::filesystem::path> data_dir;
  // The token hook requests must carry; generated when empty.
  std::string hook_token;
  std::shared_ptr<SessionLookup> session_lookup;  // the agents' stores on disk when null
  std::function<Instant()> clock;                 // the monotonic clock when null
  std::chrono::milliseconds discovery_interval{500};

  // The defaults, with the environment switches read once, here.
  static ManagerOptions from_environment();
};

// One lifecycle change of one terminal.
struct LifecycleTransition {
  std::string terminal_id;
  std::optional<std::string> worktree_path;
  std::optional<std::string> turn_id;
  std::optional<HookNotificationContext> notification;
  LifecycleTransitionKind kind = LifecycleTransitionKind::TurnStarted;
  bool operator==(const LifecycleTransition&) const = default;
};

struct TerminalMetadata {
  std::optional<std::string> branch;
  std::optional<std::string> workspace_id;
  TerminalSurface surface = TerminalSurface::TerminalSession;
  bool operator==(const TerminalMetadata&) const = default;
};

struct WorktreeAgentState {
  std::string worktree_path;
  std::string branch;
  AgentState state = AgentState::Idle;
  std::vector<std::string> terminal_ids;
};

struct WorktreeActivityPromptCounts {
  std::map<std::string, Instant> last_activity;
  std::map<std::string, uint64_t> prompt_totals;
};

// What the sidebar, dock badge and tab indicators show for a terminal or a
// worktree.
struct NotificationSnapshot {
  uint64_t child_session_count = 0;
  std::optional<NotificationAttention> attention;
  uint8_t phase = 0;
  AgentState state = AgentState::Idle;
  AgentState display_state = AgentState::Idle;
  bool unseen = false;
  bool operator==(const NotificationSnapshot&) const = default;
};

// A value and its own mutex.
template <class T>
class Guarded {
 public:
  struct Locked {
    std::unique_lock<std::mutex> lock;
    T& value;
    T* operator->() { return &value; }
    T& operator*() { return value; }
  };
  Locked lock() { return Locked{std::unique_lock(mutex_), value_}; }

 private:
  std::mutex mutex_;
  T value_{};
};

class AgentStateManager {
 public:
  explicit AgentStateManager(ManagerOptions options = {});
  ~AgentStateManager();
  AgentStateManager(const AgentStateManager&) = delete;
  AgentStateManager& operator=(const AgentStateManager&) = delete;

  static std::shared_ptr<AgentStateManager> new_with_notification_sounds(uint16_t preferred_port,
                                                                         NotificationSoundSettings sounds);

  // --- Core -----------------------------------------------------------------
  AgentState get_state(std::string_view terminal_id);
  // Answers whether the application has just become active.
  bool set_app_active(bool active);
  bool is_terminal_visible(std::string_view terminal_id);
  void set_terminal_visible(std::string_view terminal_id, bool visible);
  TerminalSurface surface_for_terminal(std::string_view terminal_id);

  Receiver<Tick> state_change_receiver() const { return state_change_.second; }
  Receiver<std::string> settled_review_receiver() const { return settled_review_.second; }
  Receiver<LifecycleNotificationSignalIntent> lifecycle_notification_receiver() const {
    return lifecycle_notification_.second;
  }
  Receiver<PromptSubmitSignal> prompt_submit_receiver() const { return prompt_submit_.second; }
  Sender<Tick> state_change_sender() const { return state_change_.first; }

  // The hook endpoint's port; replaced by the port actually bound.
  uint16_t hook_port() const { return hook_port_.load(); }
  void set_hook_port(uint16_t port) { hook_port_.store(port); }
  // The token this instance's hook requests must carry (QUORVEX_HOOK_TOKEN).
  const std::string& hook_token() const { return hook_token_; }
  bool hook_trace_enabled() const { return hook_trace_; }
  const std::optional<std::filesystem::path>& data_dir() const { return data_dir_; }
  SessionLookup& session_lookup() { return *session_lookup_; }
  Instant now() const { return clock_(); }

  // --- Hook event handling ----------------------------------------------------
  void handle_hook_with_context(std::string_view terminal_id, HookEvent event, HookContext context);
  void handle_hook_for_worktree_with_context(std::string_view worktree_path, HookEvent event, HookContext context);
  void handle_hook_for_terminals(const std::vector<std::string>& terminal_ids,
                                 const std::optional<std::string>& worktree_path, HookEvent event,
                                 const HookContext& context, bool from_hook);
  // False for a key accepted within the last 600 seconds.
  bool should_process_event_id(const std::optional<std::string>& key);
  ProviderLifecycleScope hook_scope(std::string_view terminal_id, const HookContext& context);
  void suppress_next_slash_command_lifecycle(std::string_view terminal_id);
  void clear_slash_command_lifecycle_suppression(std::string_view terminal_id);
  void clear_slash_command_lifecycle_suppressions(const std::vector<std::string>& terminal_ids);

  // --- Terminal lifecycle inputs and review settlement -------------------------
  CoordinatorSnapshot coordinator_snapshot(std::string_view terminal_id);
  std::vector<std::string> coordinator_trace(std::string_view terminal_id);
  bool has_live_unsettled_root_run(std::string_view terminal_id);
  bool has_pending_terminal_lifecycle();
  bool has_finalized_root_run(std::string_view terminal_id);
  std::optional<std::string> active_root_turn_id(std::string_view terminal_id);
  TerminalLifecycle lifecycle_for_terminal(std::string_view terminal_id);
  void clear_active_root_context(std::string_view terminal_id);
  void clear_user_cancel_guard(std::string_view terminal_id);
  void handle_user_cancel(std::string_view terminal_id);
  bool record_terminal_outcome(std::string_view terminal_id, TerminalOutcome outcome);
  void handle_terminal_process_exited(std::string_view terminal_id);
  std::vector<LifecycleTransition> settle_terminal_lifecycle(Instant at);
  std::optional<LifecycleTransition> apply_review_settlement_from_coordinator(std::string_view terminal_id,
                                                                             const HookContext& context, Instant at,
                                                                             bool mark_unseen);

  // --- Legacy status and lifecycle dispatch -------------------------------------
  void handle_state_event(const std::vector<std::string>& terminal_ids, HookEvent event, const HookContext& context);
  void handle_local_user_prompt_submit(std::string_view terminal_id);
  void record_terminal_output_activity(std::string_view terminal_id);
  bool clear_transient_status(std::string_view terminal_id);
  bool clear_legacy_transient_to_idle(std::string_view terminal_id, bool notify);
  LifecycleTransition lifecycle_transition_with_turn(std::string_view terminal_id, LifecycleTransitionKind kind,
                                                     std::optional<std::string> turn_id);
  void dispatch_lifecycle_transition(const LifecycleTransition& transition);

  // --- Terminal and worktree registry -------------------------------------------
  void register_session_with_workspace(std::string_view terminal_id, std::string_view worktree_path,
                                       std::string_view branch, std::optional<std::string_view> workspace_id,
                                       TerminalSurface surface);
  TerminalMetadata terminal_metadata(std::string_view terminal_id);
  std::vector<std::string> terminal_ids_for_worktree(std::string_view worktree_path);
  void update_worktree(std::string_view old_path, std::string_view new_path, std::string_view new_branch);
  void set_target_branch(std::string_view worktree_path, std::optional<std::string> branch);
  std::optional<std::string> target_branch(std::string_view worktree_path);
  void remove_terminal(std::string_view terminal_id);
  void remove_worktree(std::string_view worktree_path);
  void mark_viewed(std::string_view terminal_id);
  std::vector<WorktreeAgentState> list_worktree_states();
  uint64_t unseen_session_count();
  WorktreeActivityPromptCounts collect_worktree_activity_prompt_counts(const std::vector<std::string>& worktree_paths);
  std::optional<PendingNavigation> take_pending_navigation();
  // Left by a clicked notification; replaces an earlier one not yet taken.
  void set_pending_navigation(PendingNavigation navigation);

  // --- Session discovery -------------------------------------------------------
  std::optional<std::string> session_id(std::string_view terminal_id);
  std::optional<std::string> exact_session_id(std::string_view terminal_id);
  std::optional<std::string> session_path(std::string_view terminal_id);
  void set_session_id(std::string_view terminal_id, std::string_view session_id);
  void set_session_path(std::string_view terminal_id, std::string_view path);
  void store_session_for_worktree(std::string_view worktree_path, std::string_view session_id);
  void store_exact_session_for_worktree(std::string_view worktree_path, std::string_view session_id);
  void store_missing_session_for_worktree(std::string_view worktree_path, std::string_view session_id);
  void rebind_live_root_session_for_terminal(std::string_view terminal_id);
  void rebind_live_root_session_for_worktree(std::string_view worktree_path);
  void spawn_session_discovery(std::string_view terminal_id, std::string_view worktree_path,
                               std::chrono::system_clock::time_point since);
  // What the hook router records for a terminal named by a hook.
  void bind_hook_session(std::string_view terminal_id, std::string_view exact_session,
                         const std::optional<std::string>& root_session, bool replace_root);
  bool has_session_path(std::string_view terminal_id);
  std::optional<std::string> worktree_for_terminal(std::string_view terminal_id);
  bool is_registered(std::string_view terminal_id);

  // --- Notification records and persistence ------------------------------------
  void load_persisted_notifications();
  // Writes notifications.json now with the current state (before quit).
  void flush_notifications();
  void request_notifications_save();

  // --- Notification snapshots and signals ----------------------------------------
  void set_notification_sounds(NotificationSoundSettings sounds);
  NotificationSoundSettings notification_sounds();
  NotificationSnapshot get_notification_snapshot(std::string_view terminal_id);
  NotificationSnapshot get_worktree_notification_snapshot(std::string_view worktree_path);
  std::map<std::string, NotificationSnapshot> collect_worktree_notification_snapshots(
      const std::vector<std::string>& worktree_paths);
  static void enqueue_notification_signal(const Sender<LifecycleNotificationSignalIntent>& sender,
                                          LifecycleNotificationSignalIntent intent);

 private:
  struct HookEventIds {
    StringMap<Instant> seen;
    std::deque<std::pair<std::string, Instant>> order;  // oldest first
  };
  // Terminals that hooks named before (or without) registration, with the
  // instant of their first session record: their session entries are
  // dropped once they fall out of this bounded, expiring set.
  struct UnregisteredSessions {
    std::list<std::pair<std::string, Instant>> order;
    StringMap<std::list<std::pair<std::string, Instant>>::iterator> index;
  };

  void signal_state_change();
  void send_settled_review(std::string worktree_path);
  void send_prompt_submit(PromptSubmitSignal signal);
  void queue_completed_notification(const LifecycleTransition& transition, std::string_view terminal_id);
  void reset_legacy_record(std::string_view terminal_id, Instant now);
  LifecycleNotificationSignalIntent intent_for_transition(const LifecycleTransition& transition);
  // A signal of `kind` about the terminal, with its branch, workspace and surface.
  LifecycleNotificationSignalIntent terminal_intent(std::string_view terminal_id, std::optional<std::string> worktree,
                                                    std::optional<std::string> turn_id, LifecycleSignalKind kind);
  NotificationSnapshot snapshot_from(const TerminalLifecycle& record, const CoordinatorSnapshot& coordinator);
  ProviderLifecycleScope scope_for_event(std::string_view terminal_id, HookEvent event, const HookContext& context);
  void note_unregistered_session(std::string_view terminal_id);
  void forget_session_entries(std::string_view terminal_id);
  void apply_carried_entries(std::string_view terminal_id, std::string_view worktree_path);
  PersistedNotifications build_persisted_document();
  void write_notifications_file();
  void notification_writer_loop(Receiver<Tick> requests);
  void discovery_loop(std::stop_token stop, std::string terminal_id, std::string worktree_path,
                      std::chrono::system_clock::time_point since);

  // Configuration, fixed at construction.
  const bool hook_trace_;
  const std::optional<std::filesystem::path> data_dir_;
  const std::string hook_token_;
  const std::shared_ptr<SessionLookup> session_lookup_;
  const std::function<Instant()> clock_;
  const std::chrono::milliseconds discovery_interval_;
  std::atomic<uint16_t> hook_port_;

  // Registry.
  Guarded<StringMap<std::string>> worktree_map_;
  Guarded<StringMap<std::string>> terminal_branches_;
  Guarded<StringMap<std::string>> terminal_workspace_ids_;
  Guarded<StringMap<TerminalSurface>> terminal_surfaces_;
  Guarded<std::map<std::string, std::string>> target_branches_;  // keyed by normalised path key
  // Sessions.
  Guarded<StringMap<std::string>> session_ids_;
  Guarded<StringMap<std::string>> exact_session_ids_;
  Guarded<StringMap<std::string>> session_paths_;
  Guarded<StringMap<std::string>> root_session_ids_;
  Guarded<StringMap<std::string>> root_turn_ids_;
  Guarded<StringMap<std::string>> finalized_root_runs_;
  Guarded<UnregisteredSessions> unregistered_sessions_;
  // Status.
  Guarded<StringMap<TerminalLifecycle>> terminal_lifecycles_;
  Guarded<StringMap<bool>> terminal_visibility_;
  Guarded<StringMap<uint64_t>> prompt_counts_;
  Guarded<HookEventIds> hook_event_ids_;
  Guarded<StringMap<Instant>> slash_command_suppressions_;
  Guarded<LifecycleCoordinator> coordinator_;
  Guarded<bool> app_active_;
  Guarded<std::optional<PendingNavigation>> pending_navigation_;
  Guarded<NotificationSoundSettings> notification_sounds_;
  // Persisted entries whose worktree had no registered terminal when the
  // file was loaded: kept in the file and applied when a terminal of that
  // worktree registers.
  Guarded<std::vector<PersistedNotificationEntry>> carried_entries_;

  // Channels to the application: (sender, the manager's receiver).
  std::pair<Sender<Tick>, Receiver<Tick>> state_change_;
  std::pair<Sender<std::string>, Receiver<std::string>> settled_review_;
  std::pair<Sender<LifecycleNotificationSignalIntent>, Receiver<LifecycleNotificationSignalIntent>>
      lifecycle_notification_;
  std::pair<Sender<PromptSubmitSignal>, Receiver<PromptSubmitSignal>> prompt_submit_;
  std::optional<Sender<Tick>> notifications_save_tx_;

  // One file write at a time, each built from the state at its start.
  std::mutex write_mutex_;
  std::thread writer_;

  struct DiscoveryThread {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  std::mutex discovery_mutex_;
  std::condition_variable_any discovery_wake_;
  std::vector<DiscoveryThread> discovery_threads_;
};

}  // namespace qz_agent
