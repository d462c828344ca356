#include <gtest/gtest.h>

#include "settings/app_settings.h"
#include "settings/shared_parent_runs.h"

namespace qz_settings {
namespace {

AppSettings with_workspaces(int count) {
  AppSettings s;
  for (int i = 0; i < count; ++i) s.create_workspace("w" + std::to_string(i));
  s.active_workspace_id = s.workspaces.front().id;
  return s;
}

TEST(Projects, NewRecordsHaveTheirDefaults) {
  Project p = Project::create("repo", "/src/repo");
  EXPECT_EQ(p.id.size(), 36u);
  EXPECT_EQ(p.id[14], '4');
  EXPECT_TRUE(p.ui_state.show_external_worktrees);
  EXPECT_TRUE(p.ui_state.show_main_worktree);
  EXPECT_FALSE(p.ui_state.show_shared_context_branches);
  EXPECT_TRUE(p.settings.auto_run_setup_scripts);
  EXPECT_FALSE(p.ui_state.color);
  EXPECT_NE(Project::create("a", "/a").id, Project::create("a", "/a").id);

  p.ui_state.display_name = "   ";
  EXPECT_EQ(p.display_name(), "repo");
  p.ui_state.display_name = "  Shown  ";
  EXPECT_EQ(p.display_name(), "Shown");
}

TEST(Projects, HueChoice) {
  EXPECT_EQ(best_hue({}), 210);
  EXPECT_EQ(best_hue({210}), 30);
  EXPECT_EQ(best_hue({0, 90}), 225);
  EXPECT_EQ(best_hue({0, 180}), 90);
  EXPECT_EQ(best_hue({400}), 220);  // 400 counts as 40
  EXPECT_EQ(parse_hue("+12"), 12);
  EXPECT_EQ(parse_hue("65536"), std::nullopt);
  EXPECT_EQ(parse_hue("+"), std::nullopt);
  EXPECT_EQ(parse_hue("-5"), std::nullopt);

  AppSettings s;
  s.add_project(Project::create("a", "/a"));
  s.add_project(Project::create("b", "/b"));
  EXPECT_EQ(s.projects[0].ui_state.color, "210");
  EXPECT_EQ(s.projects[1].ui_state.color, "30");
}

TEST(Projects, FindByPathComponentWise) {
  AppSettings s;
  s.add_project(Project::create("a", "/src//a/"));
  EXPECT_TRUE(s.project_by_path("/src/a"));
  EXPECT_FALSE(s.project_by_path("/src/b/../a"));
}

TEST(Projects, RemovingProjectsRepairsActiveIdsAndWorkspaces) {
  AppSettings s = with_workspaces(1);
  std::string a = s.add_project(Project::create("a", "/a")).id;
  std::string b = s.add_project(Project::create("b", "/b")).id;
  s.add_project_to_workspace(a, s.workspaces[0].id);
  s.add_project_to_workspace(a, s.workspaces[0].id);
  s.add_project_to_workspace("missing", s.workspaces[0].id);
  EXPECT_EQ(s.workspaces[0].project_ids, std::vector<std::string>{a});
  s.active_project_id = a;
  EXPECT_TRUE(s.remove_project(a));
  EXPECT_EQ(s.active_project_id, b);
  EXPECT_TRUE(s.workspaces[0].project_ids.empty());
  s.remove_project(b);
  EXPECT_EQ(s.active_project_id, std::nullopt);
  EXPECT_FALSE(s.remove_project("nope"));
}

TEST(Projects, Renaming) {
  AppSettings s;
  std::string id = s.add_project(Project::create("repo", "/r")).id;
  s.rename_project(id, "  Nice ");
  EXPECT_EQ(s.project(id)->ui_state.display_name, "Nice");
  s.rename_project(id, " repo ");
  EXPECT_EQ(s.project(id)->ui_state.display_name, std::nullopt);
  s.rename_project(id, "x");
  s.rename_project(id, "   ");
  EXPECT_EQ(s.project(id)->ui_state.display_name, std::nullopt);
}

TEST(Workspaces, TheLastWorkspaceStays) {
  AppSettings s = with_workspaces(1);
  EXPECT_FALSE(s.delete_workspace(s.workspaces[0].id));
  EXPECT_EQ(s.workspaces.size(), 1u);

  s = with_workspaces(3);
  s.active_workspace_id = s.workspaces[1].id;
  s.active_project_id = "p";
  std::string first = s.workspaces[0].id;
  EXPECT_TRUE(s.delete_workspace(s.workspaces[1].id));
  EXPECT_EQ(s.active_workspace_id, first);
  EXPECT_EQ(s.active_project_id, std::nullopt);
  EXPECT_FALSE(s.delete_workspace("missing"));
}

TEST(Workspaces, ActivationAndLayout) {
  AppSettings s = with_workspaces(2);
  s.active_project_id = "p";
  s.set_active_workspace_by_index(0);  // already active: keeps the project
  EXPECT_EQ(s.active_project_id, "p");
  s.set_active_workspace_by_index(5);
  EXPECT_EQ(s.active_workspace_index(), 0u);
  s.set_active_workspace_by_index(1);
  EXPECT_EQ(s.active_workspace_index(), 1u);
  EXPECT_EQ(s.active_project_id, std::nullopt);

  s.default_right_panel_layout_mode = "horizontal";
  EXPECT_EQ(s.create_workspace("h").right_panel_layout_mode, "horizontal");
  s.default_right_panel_layout_mode = "odd";
  EXPECT_EQ(s.create_workspace("o").right_panel_layout_mode, "stacked");
}

TEST(Workspaces, MovingProjects) {
  AppSettings s = with_workspaces(2);
  std::string a = s.add_project(Project::create("a", "/a")).id;
  std::string b = s.add_project(Project::create("b", "/b")).id;
  std::string w0 = s.workspaces[0].id, w1 = s.workspaces[1].id;
  s.add_project_to_workspace(a, w0);
  s.add_project_to_workspace(b, w0);
  s.add_project_to_workspace(a, w1);
  s.move_project_between_workspaces(a, w0, w1);  // already in the target: only leaves the source
  EXPECT_EQ(s.workspace(w0)->project_ids, std::vector<std::string>{b});
  EXPECT_EQ(s.workspace(w1)->project_ids, std::vector<std::string>{a});
  s.add_project_to_workspace(b, w1);
  s.move_project_in_workspace(w1, 0, 1);
  EXPECT_EQ(s.workspace(w1)->project_ids, (std::vector<std::string>{b, a}));
  EXPECT_EQ(s.project_workspaces(b).size(), 2u);
}

TEST(Pins, ToggleRenameAndPrune) {
  AppSettings s;
  std::string id = s.add_project(Project::create("a", "/a")).id;
  EXPECT_TRUE(s.toggle_pin_worktree(id, "x"));
  EXPECT_TRUE(s.toggle_pin_worktree(id, "y"));
  EXPECT_EQ(s.pinned_worktree_order.size(), 2u);
  EXPECT_TRUE(s.toggle_pin_worktree(id, "x"));  // toggles off
  EXPECT_EQ(s.pinned_worktree_order, (std::vector<PinnedWorktreeOrderEntry>{{id, "y"}}));
  EXPECT_FALSE(s.toggle_pin_worktree("missing", "x"));

  EXPECT_TRUE(s.rename_pinned_worktree_branch(id, "y", "z"));
  EXPECT_EQ(s.project(id)->ui_state.pinned_worktrees, std::vector<std::string>{"z"});
  EXPECT_EQ(s.pinned_worktree_order[0].branch, "z");
  EXPECT_FALSE(s.rename_pinned_worktree_branch(id, "z", "z"));
  EXPECT_FALSE(s.rename_pinned_worktree_branch(id, "nope", "q"));

  s.pinned_worktree_order.push_back({id, "stale"});
  EXPECT_FALSE(s.prune_pinned_worktrees(id, {"z"}));  // nothing dropped: stale entry stays
  EXPECT_EQ(s.pinned_worktree_order.size(), 2u);
  EXPECT_TRUE(s.prune_pinned_worktrees(id, {}));
  EXPECT_TRUE(s.pinned_worktree_order.empty());
}

TEST(Usage, BumpDecayMergeAndChanges) {
  using namespace std::chrono;
  auto now = sys_days{2026y / 1 / 10} + 12h;
  WorktreeUsageStats fresh;
  fresh.bump_at(now);
  EXPECT_DOUBLE_EQ(fresh.usage_score, 1.0);
  EXPECT_EQ(fresh.score_updated_at, fresh.last_interaction_at);
  EXPECT_EQ(fresh.score_updated_at, "2026-01-10T12:00:00+00:00");

  WorktreeUsageStats old{.usage_score = 4, .score_updated_at = "2026-01-07T12:00:00+00:00"};
  old.bump_at(now);
  EXPECT_NEAR(old.usage_score, 3.0, 1e-6);

  WorktreeUsageStats future{.usage_score = 4, .score_updated_at = "2027-01-01T00:00:00Z"};
  future.bump_at(now);
  EXPECT_DOUBLE_EQ(future.usage_score, 5.0);

  WorktreeUsageStats ten{.created_at = "2026-01-02T00:00:00Z", .last_interaction_at = "bad",
                         .usage_score = 10, .score_updated_at = "2026-01-04T12:00:00+00:00"};
  WorktreeUsageStats three{.created_at = "2026-01-01T00:00:00Z", .last_interaction_at = "2026-01-09T00:00:00Z",
                           .usage_score = 3, .score_updated_at = "2026-01-10T12:00:00+00:00"};
  auto a = ten, b = three;
  a.merge_from_at(three, now);
  b.merge_from_at(ten, now);
  EXPECT_DOUBLE_EQ(a.usage_score, 3);
  EXPECT_DOUBLE_EQ(b.usage_score, 3);
  EXPECT_EQ(a.score_updated_at, three.score_updated_at);
  EXPECT_EQ(a.created_at, "2026-01-01T00:00:00Z");
  EXPECT_EQ(a.last_interaction_at, "2026-01-09T00:00:00Z");

  WorktreeUsageStats c{.last_uncommitted_change_at = "2026-01-05T00:00:00Z"};
  EXPECT_FALSE(c.record_uncommitted_change_at("2026-01-04T00:00:00Z"));
  EXPECT_FALSE(c.record_uncommitted_change_at("2026-01-05T00:00:00Z"));
  EXPECT_TRUE(c.record_uncommitted_change_at("2026-01-06T00:00:00.5+01:00"));
}

TEST(Usage, OperationsCreateEntries) {
  AppSettings s;
  std::string id = s.add_project(Project::create("a", "/a")).id;
  EXPECT_TRUE(s.ensure_worktree_created_at(id, "main", "2026-01-01T00:00:00Z"));
  EXPECT_FALSE(s.ensure_worktree_created_at(id, "main", "2026-02-01T00:00:00Z"));
  s.bump_worktree_user_message_usage(id, "feat");
  const auto& stats = s.project(id)->ui_state.worktree_usage.at("feat");
  EXPECT_EQ(stats.last_user_message_at, stats.last_interaction_at);
  EXPECT_FALSE(s.ensure_worktree_created_at("missing", "main", "x"));
}

TEST(Selections, AbsentAndEmptyWorktreeDiffer) {
  Selection a{"w", "p", std::nullopt};
  Selection b{"w", "p", std::string()};
  EXPECT_NE(a, b);
  EXPECT_NE(std::hash<Selection>{}(a), std::hash<Selection>{}(b));
}

TEST(SharedContext, ReposAndRunConfigs) {
  AppSettings s;
  s.workspaces.push_back(Workspace::create_shared_context("shared", {{"api", "/r/api"}, {"web", "/r/web"}},
                                                          AiSetupDepth::Quick));
  std::string id = s.workspaces[0].id;
  EXPECT_FALSE(s.add_repo_to_workspace(id, {"api2", "/r/api/"}));
  EXPECT_TRUE(s.update_workspace_parent_run_config_selection(id, "main", {{"api", "nope", "web"}}));
  EXPECT_EQ(s.workspaces[0].shared_context()->parent_run_configs.at("main").selected_children,
            (std::vector<std::string>{"api", "web"}));
  EXPECT_FALSE(s.update_workspace_parent_run_config_selection(id, "main", {{"api", "web"}}));
  EXPECT_FALSE(s.remove_workspace_parent_run_config(id, "main"));

  auto& configs = s.workspaces[0].shared_context()->parent_run_configs;
  EXPECT_TRUE(copy_main_parent_run_config(configs, "feat"));
  EXPECT_TRUE(s.remove_workspace_parent_run_config(id, "feat"));

  EXPECT_TRUE(s.remove_repo_from_workspace(id, "/r/api"));
  EXPECT_TRUE(s.remove_repo_from_workspace(id, "/r/web"));
  EXPECT_TRUE(configs.at("main").selected_children.empty());

  ParentRunConfigs empty;
  EXPECT_FALSE(copy_main_parent_run_config(empty, "new"));
  EXPECT_TRUE(initialize_missing_parent_run_configs(empty, {{true, "", {"api", "gone"}}, {false, "g", {"web"}}},
                                                    {"api", "web"}));
  EXPECT_EQ(empty.at("main").selected_children, std::vector<std::string>{"api"});
  EXPECT_EQ(empty.at("g").selected_children, std::vector<std::string>{"web"});
}

}  // namespace
}  // namespace qz_settings
