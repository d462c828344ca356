// Adding, finding, changing and removing projects and workspaces, pins and
// usage statistics. Everything here changes only the document in memory.
#include <algorithm>

#include "settings/app_settings.h"
#include "settings/runtime_paths.h"
#include "settings/shared_parent_runs.h"
#include "support/text.h"

namespace qz_settings {
namespace {

template <class T>
auto find_by_id(T& list, std::string_view id) -> decltype(&list.front()) {
  for (auto& item : list) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

RepoNames repo_names(const SharedContextWorkspace& shared) {
  RepoNames names;
  for (const auto& repo : shared.repos) names.insert(repo.name);
  return names;
}

}  // namespace

const Project* AppSettings::project(std::string_view id) const { return find_by_id(projects, id); }
Project* AppSettings::project_mut(std::string_view id) { return find_by_id(projects, id); }
const Workspace* AppSettings::workspace(std::string_view id) const { return find_by_id(workspaces, id); }
Workspace* AppSettings::workspace_mut(std::string_view id) { return find_by_id(workspaces, id); }

const Project* AppSettings::project_by_path(const std::filesystem::path& path) const {
  for (const auto& p : projects) {
    if (same_path(p.main_repo_path, path)) return &p;
  }
  return nullptr;
}

const Workspace* AppSettings::active_workspace() const {
  return active_workspace_id ? workspace(*active_workspace_id) : nullptr;
}

std::optional<size_t> AppSettings::active_workspace_index() const {
  if (!active_workspace_id) return std::nullopt;
  for (size_t i = 0; i < workspaces.size(); ++i) {
    if (workspaces[i].id == *active_workspace_id) return i;
  }
  return std::nullopt;
}

std::vector<const Workspace*> AppSettings::project_workspaces(std::string_view project_id) const {
  std::vector<const Workspace*> out;
  for (const auto& w : workspaces) {
    if (std::find(w.project_ids.begin(), w.project_ids.end(), project_id) != w.project_ids.end()) out.push_back(&w);
  }
  return out;
}

const Project& AppSettings::add_project(Project project) {
  if (!project.ui_state.color) {
    std::vector<int> hues;
    for (const auto& p : projects) {
      if (p.ui_state.color) {
        if (auto hue = parse_hue(*p.ui_state.color)) hues.push_back(*hue);
      }
    }
    project.ui_state.color = std::to_string(best_hue(std::move(hues)));
  }
  projects.push_back(std::move(project));
  return projects.back();
}

std::optional<Project> AppSettings::remove_project(std::string_view project_id) {
  auto it = std::find_if(projects.begin(), projects.end(), [&](const Project& p) { return p.id == project_id; });
  if (it == projects.end()) return std::nullopt;
  std::string id = it->id;
  Project removed = std::move(*it);
  projects.erase(it);
  if (active_project_id == id) {
    active_project_id = projects.empty() ? std::nullopt : std::optional<std::string>(projects.front().id);
  }
  for (auto& w : workspaces) std::erase(w.project_ids, id);
  return removed;
}

void AppSettings::rename_project(std::string_view project_id, std::string_view new_name) {
  Project* p = project_mut(project_id);
  if (!p) return;
  std::string_view trimmed = trim(new_name);
  if (!trimmed.empty() && trimmed != p->name) {
    p->ui_state.display_name = std::string(trimmed);
  } else {
    p->ui_state.display_name.reset();
  }
}

const Workspace& AppSettings::create_workspace(std::string name) {
  Workspace w = Workspace::create(std::move(name));
  if (default_right_panel_layout_mode == kLayoutBottomTerminal || default_right_panel_layout_mode == kLayoutHorizontal) {
    w.right_panel_layout_mode = default_right_panel_layout_mode;
  }
  workspaces.push_back(std::move(w));
  return workspaces.back();
}

bool AppSettings::delete_workspace(std::string_view workspace_id) {
  if (workspaces.size() < 2) return false;
  auto it = std::find_if(workspaces.begin(), workspaces.end(), [&](const Workspace& w) { return w.id == workspace_id; });
  if (it == workspaces.end()) return false;
  bool was_active = active_workspace_id == it->id;
  workspaces.erase(it);
  if (was_active) {
    active_workspace_id = workspaces.front().id;
    active_project_id.reset();
  }
  return true;
}

void AppSettings::rename_workspace(std::string_view workspace_id, std::string name) {
  if (Workspace* w = workspace_mut(workspace_id)) w->name = std::move(name);
}

void AppSettings::set_active_workspace_by_index(size_t index) {
  if (index >= workspaces.size() || active_workspace_id == workspaces[index].id) return;
  active_workspace_id = workspaces[index].id;
  active_project_id.reset();
}

void AppSettings::add_project_to_workspace(std::string_view project_id, std::string_view workspace_id) {
  Workspace* w = workspace_mut(workspace_id);
  if (!project(project_id) || !w) return;
  if (std::find(w->project_ids.begin(), w->project_ids.end(), project_id) == w->project_ids.end()) {
    w->project_ids.emplace_back(project_id);
  }
}

void AppSettings::remove_project_from_workspace(std::string_view project_id, std::string_view workspace_id) {
  Workspace* w = workspace_mut(workspace_id);
  if (!w) return;
  std::erase(w->project_ids, project_id);
  if (active_workspace_id == workspace_id && active_project_id == project_id) active_project_id.reset();
}

void AppSettings::move_project_in_workspace(std::string_view workspace_id, size_t from, size_t to) {
  Workspace* w = workspace_mut(workspace_id);
  if (!w || from >= w->project_ids.size() || to >= w->project_ids.size() || from == to) return;
  std::string id = std::move(w->project_ids[from]);
  w->project_ids.erase(w->project_ids.begin() + static_cast<std::ptrdiff_t>(from));
  w->project_ids.insert(w->project_ids.begin() + static_cast<std::ptrdiff_t>(to), std::move(id));
}

void AppSettings::move_project_between_workspaces(std::string_view project_id, std::string_view source_workspace_id,
                                                  std::string_view target_workspace_id) {
  if (source_workspace_id == target_workspace_id) return;
  const Workspace* source = workspace(source_workspace_id);
  if (!source || std::find(source->project_ids.begin(), source->project_ids.end(), project_id) ==
                     source->project_ids.end()) {
    return;
  }
  if (!project(project_id) || !workspace(target_workspace_id)) return;
  // Copies: the views may point into the lists changed below.
  std::string pid(project_id), sid(source_workspace_id), tid(target_workspace_id);
  add_project_to_workspace(pid, tid);
  remove_project_from_workspace(pid, sid);
}

bool AppSettings::toggle_pin_worktree(std::string_view project_id, std::string_view branch) {
  Project* p = project_mut(project_id);
  if (!p) return false;
  auto& pins = p->ui_state.pinned_worktrees;
  auto it = std::find(pins.begin(), pins.end(), branch);
  if (it != pins.end()) {
    pins.erase(it);
    std::erase_if(pinned_worktree_order, [&](const PinnedWorktreeOrderEntry& e) {
      return e.project_id == project_id && e.branch == branch;
    });
    return true;
  }
  pins.emplace_back(branch);
  PinnedWorktreeOrderEntry entry{std::string(project_id), std::string(branch)};
  if (std::find(pinned_worktree_order.begin(), pinned_worktree_order.end(), entry) == pinned_worktree_order.end()) {
    pinned_worktree_order.push_back(std::move(entry));
  }
  return true;
}

bool AppSettings::prune_pinned_worktrees(std::string_view project_id,
                                         const std::set<std::string, std::less<>>& existing) {
  Project* p = project_mut(project_id);
  if (!p || p->ui_state.pinned_worktrees.empty()) return false;
  size_t removed = std::erase_if(p->ui_state.pinned_worktrees,
                                 [&](const std::string& branch) { return !existing.contains(branch); });
  if (removed == 0) return false;
  std::erase_if(pinned_worktree_order, [&](const PinnedWorktreeOrderEntry& e) {
    return e.project_id == project_id && !existing.contains(e.branch);
  });
  return true;
}

bool AppSettings::rename_pinned_worktree_branch(std::string_view project_id, std::string_view old_branch,
                                                std::string_view new_branch) {
  if (old_branch == new_branch) return false;
  Project* p = project_mut(project_id);
  if (!p) return false;
  auto& pins = p->ui_state.pinned_worktrees;
  if (std::find(pins.begin(), pins.end(), old_branch) == pins.end()) return false;
  std::string old_name(old_branch), new_name(new_branch);
  for (auto& pin : pins) {
    if (pin == old_name) pin = new_name;
  }
  for (auto& e : pinned_worktree_order) {
    if (e.project_id == project_id && e.branch == old_name) e.branch = new_name;
  }
  return true;
}

void AppSettings::set_manual_worktree_order(std::string_view project_id, std::vector<std::string> order) {
  if (Project* p = project_mut(project_id)) p->ui_state.manual_worktree_order = std::move(order);
}

void AppSettings::bump_worktree_usage(std::string_view project_id, std::string_view worktree_key) {
  if (Project* p = project_mut(project_id)) p->ui_state.worktree_usage[std::string(worktree_key)].bump();
}

void AppSettings::bump_worktree_user_message_usage(std::string_view project_id, std::string_view worktree_key) {
  Project* p = project_mut(project_id);
  if (!p) return;
  auto& stats = p->ui_state.worktree_usage[std::string(worktree_key)];
  stats.bump();
  stats.last_user_message_at = stats.last_interaction_at;
}

bool AppSettings::ensure_worktree_created_at(std::string_view project_id, std::string_view worktree_key,
                                             std::string_view timestamp) {
  Project* p = project_mut(project_id);
  if (!p) return false;
  auto& stats = p->ui_state.worktree_usage[std::string(worktree_key)];
  if (stats.created_at) return false;
  stats.created_at = std::string(timestamp);
  return true;
}

bool AppSettings::record_worktree_uncommitted_change_at(std::string_view project_id, std::string_view worktree_key,
                                                        std::string_view timestamp) {
  Project* p = project_mut(project_id);
  if (!p) return false;
  return p->ui_state.worktree_usage[std::string(worktree_key)].record_uncommitted_change_at(timestamp);
}

bool AppSettings::add_repo_to_workspace(std::string_view workspace_id, SharedRepo repo) {
  Workspace* w = workspace_mut(workspace_id);
  SharedContextWorkspace* shared = w ? w->shared_context() : nullptr;
  if (!shared) return false;
  for (const auto& existing : shared->repos) {
    if (same_path(existing.repo_path, repo.repo_path)) return false;
  }
  shared->repos.push_back(std::move(repo));
  return true;
}

bool AppSettings::remove_repo_from_workspace(std::string_view workspace_id, const std::filesystem::path& repo_path) {
  Workspace* w = workspace_mut(workspace_id);
  SharedContextWorkspace* shared = w ? w->shared_context() : nullptr;
  if (!shared) return false;
  size_t removed =
      std::erase_if(shared->repos, [&](const SharedRepo& r) { return same_path(r.repo_path, repo_path); });
  if (removed == 0) return false;
  RepoNames names = repo_names(*shared);
  for (auto& [key, config] : shared->parent_run_configs) prune_parent_run_children(config, names);
  return true;
}

bool AppSettings::remove_workspace_parent_run_config(std::string_view workspace_id, std::string_view group_key) {
  if (group_key == kMainGroupKey) return false;
  Workspace* w = workspace_mut(workspace_id);
  SharedContextWorkspace* shared = w ? w->shared_context() : nullptr;
  if (!shared) return false;
  auto it = shared->parent_run_configs.find(std::string(group_key));
  if (it == shared->parent_run_configs.end()) return false;
  shared->parent_run_configs.erase(it);
  return true;
}

bool AppSettings::update_workspace_parent_run_config_selection(std::string_view workspace_id,
                                                               std::string_view group_key,
                                                               SharedParentRunConfig config) {
  Workspace* w = workspace_mut(workspace_id);
  SharedContextWorkspace* shared = w ? w->shared_context() : nullptr;
  if (!shared) return false;
  prune_parent_run_children(config, repo_names(*shared));
  auto& configs = shared->parent_run_configs;
  auto it = configs.find(std::string(group_key));
  if (it != configs.end() && it->second.selected_children == config.selected_children) return false;
  configs[std::string(group_key)] = std::move(config);
  return true;
}

std::optional<int> parse_hue(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 65535) return std::nullopt;
  }
  return value;
}

int best_hue(std::vector<int> hues) {
  if (hues.empty()) return 210;
  for (int& h : hues) h %= 360;
  std::sort(hues.begin(), hues.end());
  hues.erase(std::unique(hues.begin(), hues.end()), hues.end());
  int best_start = hues.front(), best_gap = -1;
  for (size_t i = 0; i < hues.size(); ++i) {
    int next = i + 1 < hues.size() ? hues[i + 1] : hues.front() + 360;
    int gap = next - hues[i];
    if (gap > best_gap) {
      best_gap = gap;
      best_start = hues[i];
    }
  }
  return (best_start + best_gap / 2) % 360;
}

}  // namespace qz_settings
