// The key tables of the records: their counts and declared (array-form)
// order, and which keys the writer may emit.
#include <gtest/gtest.h>

#include "file_format/schemas.h"

namespace qz_settings::file_format {
namespace {

template <class R>
std::vector<std::string> keys() {
  std::vector<std::string> out;
  for (const auto& f : RecordSchema<R>::def().fields) out.emplace_back(f.key);
  return out;
}

template <class R>
std::vector<std::string> never_written() {
  R value{};
  std::vector<std::string> out;
  for (const auto& f : RecordSchema<R>::def().fields) {
    if (f.written && !f.written(value) && f.options.when == WriteWhen::Never) out.emplace_back(f.key);
  }
  return out;
}

using Keys = std::vector<std::string>;

TEST(Schemas, DocumentKeys) {
  Keys expected{
      "default_tool", "default_add_action", "tools", "ai_routing", "provider_profiles", "custom_models",
      "model_visibility", "ai_execution", "action_prompt_dispatch", "action_behavior_advanced", "experimental",
      "font_family", "mono_font_family", "terminal_font_family", "terminal_color_scheme", "font_size",
      "line_height", "projects", "pinned_worktree_order", "active_project_id", "global_worktree_root",
      "update_channel", "telemetry", "palette", "show_workspace_numbers_on_cmd_hold", "confirm_before_quitting_app",
      "confirm_before_closing_running_tab", "theme_mode", "workspace_tab_placement",
      "workspace_vertical_tab_rail_width", "loading_indicator_style", "app_icon", "last_open_app",
      "right_panel_tab", "default_right_panel_layout_mode", "bypass_permissions", "codex_dangerous_bypass",
      "background_cli_thread_replies", "notification_sounds", "migrated_system_notifications",
      "chat_editor_perf_v2", "chat_editor_completion_v2", "chat_editor_mentions_v1", "chat_editor_tx_undo_v1",
      "window_bounds", "workspaces", "active_workspace_id", "delete_local_branch_on_cleanup",
      "delete_remote_tracking_branches_on_cleanup", "auto_fast_forward", "auto_fast_forward_default_branch",
      "automatic_branch_naming", "ui_scale", "chat_ui_scale", "terminal_tab_font_size",
      "sidebar_terminal_font_size", "editor_font_size", "worktree_sort_mode", "left_sidebar_layout",
      "compact_sidebar_label_style", "sidebar_show_commit_status", "sidebar_worktree_limit",
      "last_installed_version", "last_seen_version", "previous_installed_version", "auto_hide_sidebars",
      "left_sidebar_width", "left_sidebar_hidden", "right_panel_width", "right_panel_hidden",
      "center_top_bar_visible", "center_bottom_bar_visible", "migrated_sidebar_layout_to_global", "pip_pinned",
      "dismissed_project_welcome", "compact_sidebar_intro_seen", "diff_word_wrap", "diff_view_mode",
      "review_submit", "show_file_edits_inline", "show_live_edits_in_chat",
      "expand_streaming_file_edits_by_default", "migrated_live_edits_visibility", "migrated_live_edits_default_off",
      "ai_tier"};
  EXPECT_EQ(expected.size(), 85u);
  EXPECT_EQ(keys<AppSettings>(), expected);
  EXPECT_EQ(never_written<AppSettings>(),
            (Keys{"bypass_permissions", "codex_dangerous_bypass", "background_cli_thread_replies"}));
  EXPECT_TRUE(RecordSchema<AppSettings>::def().find("compact_sidebar_show_commit_status"));
}

TEST(Schemas, NestedRecordKeys) {
  EXPECT_EQ(keys<Workspace>(),
            (Keys{"id", "name", "project_ids", "workspace_type", "right_panel_layout_mode", "left_sidebar_width",
                  "left_sidebar_hidden", "right_panel_width", "right_panel_hidden", "stacked_shell_weight", "ai_tier",
                  "bottom_terminal_weight", "bottom_terminal_collapsed", "provider_profile_overrides",
                  "shell_tab_custom_titles", "chrome_color_light", "chrome_color_dark", "accent_color_light",
                  "accent_color_dark", "accent_style_light", "accent_style_dark", "highlight_color_light",
                  "highlight_color_dark"}));
  EXPECT_EQ(never_written<Workspace>(),
            (Keys{"left_sidebar_width", "left_sidebar_hidden", "right_panel_width", "right_panel_hidden"}));
  EXPECT_EQ(keys<ProjectSettings>().size(), 17u);
  EXPECT_EQ(keys<ProjectUiState>().size(), 12u);
  EXPECT_EQ(keys<Project>(), (Keys{"id", "name", "main_repo_path", "ui_state", "settings"}));
  EXPECT_EQ(keys<AiExecutionSettings>(),
            (Keys{"bypass_permissions", "bypass_claude_permissions", "claude_permission_mode",
                  "bypass_codex_permissions", "bypass_opencode_permissions", "bypass_antigravity_permissions",
                  "bypass_grok_permissions", "codex_permission_bypass_mode", "ai_tab_title_mode"}));
  EXPECT_EQ(keys<ActionPromptDispatchSettings>(),
            (Keys{"create_pr", "create_pr_cmd", "commit_push", "commit_push_cmd", "resolve_conflicts",
                  "resolve_conflicts_cmd", "fix_ci", "fix_ci_cmd", "fix_merge_blocked", "fix_merge_blocked_cmd",
                  "fix_comments", "fix_comments_cmd", "fix_changes", "fix_changes_cmd"}));
  EXPECT_EQ(keys<ActionPromptDispatchTierOverrides>(), keys<ActionPromptDispatchSettings>());
  EXPECT_EQ(keys<ExperimentalSettings>().size(), 12u);
  EXPECT_EQ(keys<AiTierSettings>(),
            (Keys{"branch_naming_rule", "naming_model", "prompt_overrides", "execution_overrides", "routing_overrides",
                  "dispatch_overrides", "provider_overrides", "default_add_action", "custom_commands"}));
  EXPECT_EQ(keys<ProviderTierOverrides>(),
            (Keys{"claude_code", "openai_codex", "copilot", "grok_build", "factory_droid", "pi", "oh_my_pi", "cursor",
                  "antigravity_cli", "hermes", "gemini_cli", "kiro", "open_code"}));
  Keys routing{"session_default", "inline_commit", "create_pr", "commit_push", "resolve_conflicts", "review",
               "fix_ci", "fix_merge_blocked", "fix_comments", "fix_changes", "session_default_provider",
               "fast_provider", "thorough_provider", "fast_inherits_session_default",
               "thorough_inherits_session_default", "action_provider_overrides", "per_provider_models"};
  EXPECT_EQ(keys<AiRoutingDefaults>(), routing);
  EXPECT_EQ(keys<AiRoutingTierOverrides>(), routing);
  routing.insert(routing.begin(), "selector");
  EXPECT_EQ(keys<AiRoutingOverride>(), routing);
  EXPECT_EQ(keys<CustomCommandTemplate>(),
            (Keys{"id", "name", "command", "dispatch_mode", "view_preference", "provider_preset_key", "model_id",
                  "auto_submit"}));
  EXPECT_EQ(keys<NotificationSoundSettings>().back(), "system_notifications_enabled");
  EXPECT_EQ(keys<WindowBoundsSettings>(), (Keys{"x", "y", "width", "height", "state", "display_id"}));
  EXPECT_EQ(keys<ChromeColor>().size(), 6u);
  EXPECT_EQ(keys<AccentColor>().size(), 4u);
  EXPECT_EQ(keys<tool_status::ToolEntry>(), (Keys{"installed", "last_checked", "resolved_path", "dismissed"}));
}

TEST(Schemas, EnumerationTables) {
  EXPECT_EQ(enum_count<LoadingIndicatorStyle>, 57u);
  EXPECT_EQ(loading_indicator_label(LoadingIndicatorStyle::Dqpb), "DQPB");
  EXPECT_EQ(loading_indicator_label(LoadingIndicatorStyle::Dots10), "Dots 10");
  EXPECT_EQ(enum_name(LoadingIndicatorStyle::Dots10), "dots10");
  EXPECT_EQ(loading_indicator_label(LoadingIndicatorStyle::SpinnerLarge), "Spinner Large");
  EXPECT_EQ(enum_count<NotificationSound>, 15u);
  EXPECT_EQ(enum_expected_list<WorktreeSortMode>(),
            "one of `activity`, `recent_activity`, `messages`, `most_activity`, `last_user_message`, `manual`");
  EXPECT_EQ(default_terminal_font_family().size(), 15u);
}

}  // namespace
}  // namespace qz_settings::file_format
