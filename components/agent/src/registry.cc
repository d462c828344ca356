// The terminals the manager knows, their worktrees, branches, workspaces and
// surfaces, and the questions the application asks about them.

#include <algorithm>

#include "agent/agent_state_manager.h"
#include "agent/worktree_path.h"

namespace qz_agent {

bool AgentStateManager::is_registered(std::string_view terminal_id) {
  return worktree_map_.lock()->contains(terminal_id);
}

std::optional<std::string> AgentStateManager::worktree_for_terminal(std::string_view terminal_id) {
  auto map = worktree_map_.lock();
  auto it = map->find(terminal_id);
  if (it == map->end()) return std::nullopt;
  return it->second;
}

void AgentStateManager::register_session_with_workspace(std::string_view terminal_id, std::string_view worktree_path,
                                                        std::string_view branch,
                                                        std::optional<std::string_view> workspace_id,
                                                        TerminalSurface surface) {
  const std::string id(terminal_id);
  bool newly_registered = false;
  {
    auto map = worktree_map_.lock();
    newly_registered = !map->contains(id);
    map->insert_or_assign(id, std::string(worktree_path));
  }
  terminal_branches_.lock()->insert_or_assign(id, std::string(branch));
  terminal_surfaces_.lock()->insert_or_assign(id, surface);
  {
    auto map = terminal_workspace_ids_.lock();
    if (workspace_id) {
      map->insert_or_assign(id, std::string(*workspace_id));
    } else {
      map->erase(id);
    }
  }
  terminal_lifecycles_.lock()->try_emplace(id, TerminalLifecycle::make_default(clock_()));
  {
    auto unregistered = unregistered_sessions_.lock();
    if (auto it = unregistered->index.find(id); it != unregistered->index.end()) {
      unregistered->order.erase(it->second);
      unregistered->index.erase(it);
    }
  }
  if (newly_registered) apply_carried_entries(id, worktree_path);
}

TerminalMetadata AgentStateManager::terminal_metadata(std::string_view terminal_id) {
  TerminalMetadata metadata;
  {
    auto map = terminal_branches_.lock();
    if (auto it = map->find(terminal_id); it != map->end()) metadata.branch = it->second;
  }
  {
    auto map = terminal_workspace_ids_.lock();
    if (auto it = map->find(terminal_id); it != map->end()) metadata.workspace_id = it->second;
  }
  metadata.surface = surface_for_terminal(terminal_id);
  return metadata;
}

std::vector<std::string> AgentStateManager::terminal_ids_for_worktree(std::string_view worktree_path) {
  std::vector<std::string> ids;
  auto map = worktree_map_.lock();
  for (const auto& [terminal, path] : *map) {
    if (worktree_paths_match(path, worktree_path)) ids.push_back(terminal);
  }
  return ids;
}

void AgentStateManager::update_worktree(std::string_view old_path, std::string_view new_path,
                                        std::string_view new_branch) {
  auto map = worktree_map_.lock();
  auto branches = terminal_branches_.lock();
  for (auto& [terminal, path] : *map) {
    if (!worktree_paths_match_lexical(path, old_path)) continue;
    path = std::string(new_path);
    branches->insert_or_assign(terminal, std::string(new_branch));
  }
}

void AgentStateManager::set_target_branch(std::string_view worktree_path, std::optional<std::string> branch) {
  auto map = target_branches_.lock();
  const std::string key = worktree_path_key(normalize_worktree_path(worktree_path));
  if (branch) {
    map->insert_or_assign(key, std::move(*branch));
  } else {
    map->erase(key);
    map->erase(worktree_path_key(worktree_path));
  }
}

std::optional<std::string> AgentStateManager::target_branch(std::string_view worktree_path) {
  auto map = target_branches_.lock();
  auto it = map->find(worktree_path_key(normalize_worktree_path(worktree_path)));
  if (it == map->end()) return std::nullopt;
  return it->second;
}

void AgentStateManager::remove_terminal(std::string_view terminal_id) {
  coordinator_.lock()->clear_terminal(terminal_id);
  bool changed = false;
  auto erase = [&](auto& guarded) {
    auto map = guarded.lock();
    if (auto it = map->find(terminal_id); it != map->end()) {
      map->erase(it);
      return true;
    }
    return false;
  };
  changed |= erase(worktree_map_);
  changed |= erase(terminal_branches_);
  changed |= erase(terminal_workspace_ids_);
  changed |= erase(terminal_surfaces_);
  changed |= erase(session_ids_);
  changed |= erase(exact_session_ids_);
  changed |= erase(session_paths_);
  changed |= erase(root_session_ids_);
  changed |= erase(root_turn_ids_);
  changed |= erase(finalized_root_runs_);
  changed |= erase(terminal_visibility_);
  changed |= erase(prompt_counts_);
  changed |= erase(terminal_lifecycles_);
  erase(slash_command_suppressions_);  // alone, not a change worth saving
  {
    auto unregistered = unregistered_sessions_.lock();
    if (auto it = unregistered->index.find(terminal_id); it != unregistered->index.end()) {
      unregistered->order.erase(it->second);
      unregistered->index.erase(it);
    }
  }
  if (!changed) return;
  request_notifications_save();
  signal_state_change();
}

void AgentStateManager::remove_worktree(std::string_view worktree_path) {
  const std::vector<std::string> terminals = terminal_ids_for_worktree(worktree_path);
  for (const std::string& t : terminals) remove_terminal(t);
  size_t removed_branches = 0;
  {
    auto map = target_branches_.lock();
    removed_branches = std::erase_if(*map, [&](const auto& entry) { return worktree_paths_match(entry.first, worktree_path); });
  }
  std::erase_if(*carried_entries_.lock(),
                [&](const PersistedNotificationEntry& e) { return worktree_paths_match(e.worktree_path, worktree_path); });
  request_notifications_save();
  if (!terminals.empty() || removed_branches > 0) signal_state_change();
}

void AgentStateManager::mark_viewed(std::string_view terminal_id) {
  const std::optional<std::string> worktree = worktree_for_terminal(terminal_id);
  const CoordinatorSnapshot snapshot = coordinator_snapshot(terminal_id);
  std::optional<std::string> turn = snapshot.binding.turn_id ? snapshot.binding.turn_id : active_root_turn_id(terminal_id);
  const LifecycleCoordinatorOutput out =
      coordinator_.lock()->apply(AttentionAcknowledgedInput{std::string(terminal_id), clock_()});
  bool changed = false;
  {
    auto map = terminal_lifecycles_.lock();
    auto [it, inserted] = map->try_emplace(std::string(terminal_id), TerminalLifecycle::make_default(clock_()));
    TerminalLifecycle& record = it->second;
    if (record.attention) {
      record.attention.reset();
      record.unseen = false;
      if (record.phase == 2) record.phase = 0;
      changed = true;
    } else {
      changed = record.unseen;
      if (record.unseen && record.phase == 2) record.phase = 0;
      record.unseen = false;
    }
  }
  if (out.transition != LifecycleTransitionKind::ClearedToIdle && !changed) return;
  request_notifications_save();
  enqueue_notification_signal(lifecycle_notification_.first,
                              terminal_intent(terminal_id, worktree, std::move(turn), LifecycleSignalKind::Cleared));
  signal_state_change();
}

std::vector<WorktreeAgentState> AgentStateManager::list_worktree_states() {
  std::vector<WorktreeAgentState> groups;
  {
    auto map = worktree_map_.lock();
    auto branches = terminal_branches_.lock();
    std::map<std::string, size_t> index;  // path key -> group
    for (const auto& [terminal, path] : *map) {
      auto [it, inserted] = index.try_emplace(worktree_path_key(path), groups.size());
      if (inserted) groups.push_back(WorktreeAgentState{path, "", AgentState::Idle, {}});
      groups[it->second].terminal_ids.push_back(terminal);
    }
    for (WorktreeAgentState& group : groups) {
      for (const std::string& t : group.terminal_ids) {
        if (auto b = branches->find(t); b != branches->end()) {
          group.branch = b->second;
          break;
        }
      }
    }
  }
  for (WorktreeAgentState& group : groups) {
    group.state = get_worktree_notification_snapshot(group.worktree_path).display_state;
  }
  return groups;
}

uint64_t AgentStateManager::unseen_session_count() {
  std::vector<std::string> ids;
  {
    auto map = terminal_lifecycles_.lock();
    ids.reserve(map->size());
    for (const auto& [terminal, record] : *map) ids.push_back(terminal);
  }
  uint64_t count = 0;
  for (const std::string& t : ids) {
    const AgentState state = get_notification_snapshot(t).display_state;
    if (state == AgentState::Review || state == AgentState::Permission) ++count;
  }
  return count;
}

WorktreeActivityPromptCounts AgentStateManager::collect_worktree_activity_prompt_counts(
    const std::vector<std::string>& worktree_paths) {
  WorktreeActivityPromptCounts result;
  std::map<std::string, const std::string*> lookup;  // normalised key -> requested text
  for (const std::string& path : worktree_paths) lookup.try_emplace(worktree_path_key(normalize_worktree_path(path)), &path);

  auto map = worktree_map_.lock();
  auto counts = prompt_counts_.lock();
  auto lifecycles = terminal_lifecycles_.lock();
  for (const auto& [terminal, path] : *map) {
    auto requested = lookup.find(worktree_path_key(normalize_worktree_path(path)));
    if (requested == lookup.end()) continue;
    auto record = lifecycles->find(terminal);
    if (record == lifecycles->end()) continue;
    const std::string& key = *requested->second;
    auto [activity, inserted] = result.last_activity.try_emplace(key, record->second.state_changed_at);
    if (!inserted && activity->second < record->second.state_changed_at) activity->second = record->second.state_changed_at;
    if (auto count = counts->find(terminal); count != counts->end() && count->second != 0) {
      result.prompt_totals[key] += count->second;
    }
  }
  return result;
}

std::optional<PendingNavigation> AgentStateManager::take_pending_navigation() {
  auto slot = pending_navigation_.lock();
  std::optional<PendingNavigation> taken = std::move(*slot);
  slot->reset();
  return taken;
}

void AgentStateManager::set_pending_navigation(PendingNavigation navigation) {
  *pending_navigation_.lock() = std::move(navigation);
}

}  // namespace qz_agent
