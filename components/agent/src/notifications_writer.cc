// notifications.json: loaded once after the session is restored, rewritten
// by the writer thread after every burst of save requests, and written once
// more at quit.

#include <algorithm>

#include "agent/agent_state_manager.h"
#include "agent/worktree_path.h"
#include "report.h"
#include "util/fs.h"
#include "util/utf8.h"

namespace qz_agent {
namespace {

int entry_rank(const std::optional<NotificationAttention>& attention, bool unseen) {
  if (attention) return is_action_attention(*attention) ? 2 : 1;
  return unseen ? 1 : 0;
}

std::filesystem::path notifications_file(const std::filesystem::path& dir) { return dir / "notifications.json"; }

}  // namespace

void AgentStateManager::load_persisted_notifications() {
  if (!data_dir_) {
    report_problem("[agent] Failed to resolve runtime_quorvex_dir; skipping notifications load");
    return;
  }
  auto text = util::fs::read_to_string(notifications_file(*data_dir_));
  if (!text) {
    if (text.error().os_error() != ENOENT) report_problem("[agent] Failed to read notifications: {}", text.error());
    return;
  }
  if (util::utf8::trim_whitespace(*text).empty()) return;
  auto document = parse_persisted_notifications(*text);
  if (!document) {
    report_problem("[agent] Failed to parse notifications: {}", document.error());
    return;
  }
  std::vector<PersistedNotificationEntry> unmatched;
  {
    auto map = worktree_map_.lock();
    const Instant now = clock_();
    for (const PersistedNotificationEntry& entry : document->entries) {
      bool matched = false;
      for (const auto& [terminal, path] : *map) {
        if (!worktree_paths_match(path, entry.worktree_path)) continue;
        matched = true;
        auto lifecycles = terminal_lifecycles_.lock();
        auto [it, inserted] = lifecycles->try_emplace(terminal, TerminalLifecycle::make_default(now));
        it->second.unseen = entry.finished_unseen;
        it->second.attention = entry.attention;
        it->second.phase = entry.attention && is_action_attention(*entry.attention) ? 2 : 0;
      }
      if (!matched) unmatched.push_back(entry);
    }
  }
  {
    auto carried = carried_entries_.lock();
    for (PersistedNotificationEntry& entry : unmatched) {
      if (carried->size() >= kMaxCarriedNotificationEntries) break;
      carried->push_back(std::move(entry));
    }
  }
  request_notifications_save();
  signal_state_change();
}

void AgentStateManager::apply_carried_entries(std::string_view terminal_id, std::string_view worktree_path) {
  std::optional<PersistedNotificationEntry> entry;
  {
    auto carried = carried_entries_.lock();
    if (carried->empty()) return;
    auto it = std::find_if(carried->begin(), carried->end(), [&](const PersistedNotificationEntry& e) {
      return worktree_paths_match(e.worktree_path, worktree_path);
    });
    if (it == carried->end()) return;
    entry = std::move(*it);
    carried->erase(it);
  }
  {
    auto lifecycles = terminal_lifecycles_.lock();
    auto [it, inserted] = lifecycles->try_emplace(std::string(terminal_id), TerminalLifecycle::make_default(clock_()));
    TerminalLifecycle& record = it->second;
    if (record.phase == 0 && !record.attention && !record.unseen) {
      record.unseen = entry->finished_unseen;
      record.attention = entry->attention;
      record.phase = entry->attention && is_action_attention(*entry->attention) ? 2 : 0;
    }
  }
  request_notifications_save();
  signal_state_change();
}

PersistedNotifications AgentStateManager::build_persisted_document() {
  const StringMap<std::string> worktrees = *worktree_map_.lock();
  const StringMap<TerminalLifecycle> lifecycles = *terminal_lifecycles_.lock();

  PersistedNotifications document;
  for (const auto& [terminal, record] : lifecycles) {
    if (!record.attention && !record.unseen) continue;
    auto path = worktrees.find(terminal);
    if (path == worktrees.end()) continue;
    const int rank = entry_rank(record.attention, record.unseen);
    auto existing = std::find_if(document.entries.begin(), document.entries.end(),
                                 [&](const PersistedNotificationEntry& e) { return worktree_paths_equal(e.worktree_path, path->second); });
    if (existing == document.entries.end()) {
      document.entries.push_back({path->second, record.attention, record.unseen});
    } else if (rank > entry_rank(existing->attention, existing->finished_unseen)) {
      *existing = {path->second, record.attention, record.unseen};
    }
  }
  for (const PersistedNotificationEntry& entry : *carried_entries_.lock()) {
    const bool live = std::any_of(document.entries.begin(), document.entries.end(), [&](const PersistedNotificationEntry& e) {
      return worktree_paths_equal(e.worktree_path, entry.worktree_path);
    });
    if (!live) document.entries.push_back(entry);
  }
  // A path that cannot be written as text loses only its own entry.
  std::erase_if(document.entries, [](const PersistedNotificationEntry& e) {
    if (util::utf8::is_valid(e.worktree_path)) return false;
    report_problem("[agent] Failed to serialize notifications: path contains invalid UTF-8 characters ({})",
                   util::utf8::to_valid(e.worktree_path));
    return true;
  });
  return document;
}

void AgentStateManager::write_notifications_file() {
  std::lock_guard lock(write_mutex_);
  if (!data_dir_) {
    report_problem("[agent] Failed to resolve runtime_quorvex_dir; skipping notifications persistence");
    return;
  }
  auto text = serialize_persisted_notifications(build_persisted_document());
  if (!text) {
    report_problem("[agent] Failed to serialize notifications: {}", text.error());
    return;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(*data_dir_, ec)) {
    report_problem("[agent] Failed to persist notifications: {} does not exist", data_dir_->string());
    return;
  }
  if (auto written = util::fs::write_atomic(notifications_file(*data_dir_), *text, {.mode = util::fs::kPrivateMode});
      !written) {
    report_problem("[agent] Failed to persist notifications: {}", written.error());
  }
}

void AgentStateManager::flush_notifications() { write_notifications_file(); }

void AgentStateManager::notification_writer_loop(Receiver<Tick> requests) {
  while (requests.recv()) {
    while (requests.try_recv()) {
    }
    write_notifications_file();
  }
}

}  // namespace qz_agent
