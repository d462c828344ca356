// Which agent session runs in which terminal: learned from the application,
// from hooks (per terminal or for the single terminal of a worktree), and by
// watching Claude's project folder of a freshly started terminal.

#include "agent/agent_state_manager.h"
#include "agent/worktree_path.h"
#include "util/utf8.h"

namespace qz_agent {
namespace {

std::optional<std::string> copy_of(auto& guarded, std::string_view terminal_id) {
  auto map = guarded.lock();
  auto it = map->find(terminal_id);
  if (it == map->end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> normalized(std::string_view session_id) {
  return terminal_provider_session_id("codex", std::string(session_id));
}

}  // namespace

std::optional<std::string> AgentStateManager::session_id(std::string_view terminal_id) {
  return copy_of(session_ids_, terminal_id);
}

std::optional<std::string> AgentStateManager::exact_session_id(std::string_view terminal_id) {
  return copy_of(exact_session_ids_, terminal_id);
}

std::optional<std::string> AgentStateManager::session_path(std::string_view terminal_id) {
  return copy_of(session_paths_, terminal_id);
}

bool AgentStateManager::has_session_path(std::string_view terminal_id) {
  return session_paths_.lock()->contains(terminal_id);
}

void AgentStateManager::note_unregistered_session(std::string_view terminal_id) {
  if (is_registered(terminal_id)) return;
  const Instant now = clock_();
  std::vector<std::string> evicted;
  {
    auto set = unregistered_sessions_.lock();
    if (!set->index.contains(terminal_id)) {
      set->order.emplace_back(std::string(terminal_id), now);
      set->index.emplace(std::string(terminal_id), std::prev(set->order.end()));
    }
    while (!set->order.empty() &&
           (set->order.size() > kMaxUnregisteredSessionTerminals ||
            (now > set->order.front().second && now - set->order.front().second > kUnregisteredSessionMemory))) {
      evicted.push_back(set->order.front().first);
      set->index.erase(set->order.front().first);
      set->order.pop_front();
    }
  }
  for (const std::string& t : evicted) {
    if (!is_registered(t)) forget_session_entries(t);
  }
}

void AgentStateManager::forget_session_entries(std::string_view terminal_id) {
  for (auto* map : {&session_ids_, &exact_session_ids_, &session_paths_}) {
    auto locked = map->lock();
    if (auto it = locked->find(terminal_id); it != locked->end()) locked->erase(it);
  }
}

void AgentStateManager::set_session_id(std::string_view terminal_id, std::string_view session) {
  auto id = normalized(session);
  if (!id) return;
  exact_session_ids_.lock()->insert_or_assign(std::string(terminal_id), *id);
  session_ids_.lock()->insert_or_assign(std::string(terminal_id), *id);
  note_unregistered_session(terminal_id);
}

void AgentStateManager::set_session_path(std::string_view terminal_id, std::string_view path) {
  std::string_view trimmed = util::utf8::trim_whitespace(path);
  if (trimmed.empty()) return;
  session_paths_.lock()->insert_or_assign(std::string(terminal_id), std::string(trimmed));
  note_unregistered_session(terminal_id);
}

void AgentStateManager::bind_hook_session(std::string_view terminal_id, std::string_view exact_session,
                                          const std::optional<std::string>& root_session, bool replace_root) {
  exact_session_ids_.lock()->insert_or_assign(std::string(terminal_id), std::string(exact_session));
  if (root_session) {
    auto map = session_ids_.lock();
    if (replace_root) {
      map->insert_or_assign(std::string(terminal_id), *root_session);
    } else {
      map->try_emplace(std::string(terminal_id), *root_session);
    }
  }
  note_unregistered_session(terminal_id);
}

void AgentStateManager::store_session_for_worktree(std::string_view worktree_path, std::string_view session) {
  auto id = normalized(session);
  if (!id) return;
  auto terminals = terminal_ids_for_worktree(worktree_path);
  if (terminals.size() != 1) return;
  auto sessions = session_ids_.lock();
  auto exact = exact_session_ids_.lock();
  sessions->insert_or_assign(terminals.front(), *id);
  exact->insert_or_assign(terminals.front(), *id);
}

void AgentStateManager::store_exact_session_for_worktree(std::string_view worktree_path, std::string_view session) {
  auto id = normalized(session);
  if (!id) return;
  auto terminals = terminal_ids_for_worktree(worktree_path);
  if (terminals.size() != 1) return;
  exact_session_ids_.lock()->insert_or_assign(terminals.front(), *id);
}

void AgentStateManager::store_missing_session_for_worktree(std::string_view worktree_path, std::string_view session) {
  auto id = normalized(session);
  if (!id) return;
  auto terminals = terminal_ids_for_worktree(worktree_path);
  if (terminals.size() != 1) return;
  auto sessions = session_ids_.lock();
  auto exact = exact_session_ids_.lock();
  exact->insert_or_assign(terminals.front(), *id);
  sessions->try_emplace(terminals.front(), *id);
}

void AgentStateManager::rebind_live_root_session_for_terminal(std::string_view terminal_id) {
  auto stored = session_id(terminal_id);
  if (!stored) return;
  auto id = normalized(*stored);
  if (!id) return;
  bool replaced = false;
  {
    auto map = terminal_lifecycles_.lock();
    if (auto it = map->find(terminal_id); it != map->end() && it->second.session_id) {
      it->second.session_id = *id;
      replaced = true;
    }
  }
  auto roots = root_session_ids_.lock();
  auto it = roots->find(terminal_id);
  if (it != roots->end()) {
    it->second = *id;
  } else if (replaced) {
    roots->emplace(std::string(terminal_id), *id);
  }
}

void AgentStateManager::rebind_live_root_session_for_worktree(std::string_view worktree_path) {
  auto terminals = terminal_ids_for_worktree(worktree_path);
  if (terminals.size() == 1) rebind_live_root_session_for_terminal(terminals.front());
}

void AgentStateManager::spawn_session_discovery(std::string_view terminal_id, std::string_view worktree_path,
                                                std::chrono::system_clock::time_point since) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(discovery_mutex_);
  std::erase_if(discovery_threads_, [](const DiscoveryThread& t) { return t.done->load(); });
  discovery_threads_.push_back(DiscoveryThread{
      done, std::jthread([this, done, terminal = std::string(terminal_id), worktree = std::string(worktree_path),
                          since](std::stop_token stop) {
        discovery_loop(stop, terminal, worktree, since);
        done->store(true);
      })});
}

void AgentStateManager::discovery_loop(std::stop_token stop, std::string terminal_id, std::string worktree_path,
                                       std::chrono::system_clock::time_point since) {
  auto still_there = [&] {
    auto recorded = worktree_for_terminal(terminal_id);
    return recorded && worktree_paths_match(*recorded, worktree_path);
  };
  auto alone = [&] { return terminal_ids_for_worktree(worktree_path).size() == 1; };
  for (int attempt = 0; attempt < 20; ++attempt) {
    {
      std::unique_lock lock(discovery_mutex_);
      if (discovery_wake_.wait_for(lock, stop, discovery_interval_, [] { return false; }), stop.stop_requested()) {
        return;
      }
    }
    if (!still_there()) return;
    if (session_id(terminal_id)) return;
    if (!alone()) continue;
    auto found = session_lookup_->discover_claude_session_id(worktree_path, since);
    if (!found) continue;
    auto id = normalized(*found);
    if (!id) continue;
    if (!still_there()) return;
    if (!alone()) continue;
    auto sessions = session_ids_.lock();
    if (sessions->contains(terminal_id)) return;
    bool taken = std::any_of(sessions->begin(), sessions->end(), [&](const auto& entry) { return entry.second == *id; });
    if (taken) continue;  // the id belongs to another terminal
    sessions->emplace(terminal_id, *id);
    return;
  }
}

}  // namespace qz_agent
