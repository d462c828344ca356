// Compact notification state per terminal and per worktree, and the copy of
// the user's notification sounds.

#include "agent/agent_state_manager.h"
#include "agent/worktree_path.h"

namespace qz_agent {
namespace {

int attention_rank(const std::optional<NotificationAttention>& a) {
  if (!a) return 0;
  return is_action_attention(*a) ? 2 : 1;
}

int phase_rank(uint8_t phase) { return phase == 2 ? 3 : phase == 1 ? 2 : 0; }

int state_rank(AgentState s) {
  switch (s) {
    case AgentState::Idle: return 0;
    case AgentState::Review: return 1;
    case AgentState::Working: return 2;
    case AgentState::Permission: return 3;
  }
  return 0;
}

}  // namespace

void AgentStateManager::set_notification_sounds(NotificationSoundSettings sounds) { *notification_sounds_.lock() = sounds; }

NotificationSoundSettings AgentStateManager::notification_sounds() { return *notification_sounds_.lock(); }

NotificationSnapshot AgentStateManager::snapshot_from(const TerminalLifecycle& record,
                                                      const CoordinatorSnapshot& coordinator) {
  NotificationSnapshot snap;
  if (coordinator.binding.bound() || coordinator.state != AgentState::Idle) {
    snap.state = coordinator.state;
    snap.phase = coordinator.state == AgentState::Working ? 1 : coordinator.state == AgentState::Permission ? 2 : 0;
    snap.child_session_count = coordinator.child_session_count;
  } else if (record.phase == 2) {
    snap.state = AgentState::Permission;
    snap.phase = 2;
  } else if (record.phase == 1) {
    snap.state = AgentState::Working;
    snap.phase = 1;
  } else if (record.attention) {
    snap.state = is_action_attention(*record.attention) ? AgentState::Permission : AgentState::Review;
  } else {
    snap.state = record.unseen ? AgentState::Review : AgentState::Idle;
  }
  snap.display_state = snap.state;
  snap.attention = record.attention;
  snap.unseen = record.unseen;
  return snap;
}

NotificationSnapshot AgentStateManager::get_notification_snapshot(std::string_view terminal_id) {
  const TerminalLifecycle record = lifecycle_for_terminal(terminal_id);
  return snapshot_from(record, coordinator_snapshot(terminal_id));
}

NotificationSnapshot AgentStateManager::get_worktree_notification_snapshot(std::string_view worktree_path) {
  auto map = collect_worktree_notification_snapshots({std::string(worktree_path)});
  if (map.empty()) return {};
  return map.begin()->second;
}

std::map<std::string, NotificationSnapshot> AgentStateManager::collect_worktree_notification_snapshots(
    const std::vector<std::string>& worktree_paths) {
  std::map<std::string, NotificationSnapshot> result;
  std::map<std::string, std::string> listed;  // path key -> listed text
  for (const std::string& path : worktree_paths) {
    if (listed.try_emplace(worktree_path_key(path), path).second) result.emplace(path, NotificationSnapshot{});
  }
  auto map = worktree_map_.lock();
  auto lifecycles = terminal_lifecycles_.lock();
  const Instant now = clock_();
  for (const auto& [terminal, path] : *map) {
    auto hit = listed.find(worktree_path_key(path));
    if (hit == listed.end()) continue;
    auto record_it = lifecycles->find(terminal);
    const TerminalLifecycle record =
        record_it == lifecycles->end() ? TerminalLifecycle::make_default(now) : record_it->second;
    const NotificationSnapshot snap = snapshot_from(record, coordinator_.lock()->snapshot(terminal));
    NotificationSnapshot& merged = result[hit->second];
    merged.child_session_count = std::max(merged.child_session_count, snap.child_session_count);
    if (attention_rank(snap.attention) > attention_rank(merged.attention)) merged.attention = snap.attention;
    if (phase_rank(snap.phase) > phase_rank(merged.phase)) merged.phase = snap.phase;
    if (state_rank(snap.state) > state_rank(merged.state)) merged.state = snap.state;
    if (state_rank(snap.display_state) > state_rank(merged.display_state)) merged.display_state = snap.display_state;
    merged.unseen = merged.unseen || snap.unseen;
  }
  return result;
}

}  // namespace qz_agent
