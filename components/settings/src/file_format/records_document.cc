// The settings document's top level and its small interface records.
#include "file_format/schemas.h"
#include "settings/settings_file.h"

namespace qz_settings::file_format {

util::Result<void> Codec<SidebarWorktreeLimit>::read(Reader& r, SidebarWorktreeLimit& out) {
  const Token* t = QZ_TRY(r.next());
  if (t->kind == TokenKind::String) {
    std::string_view name = r.text(*t);
    if (name == "all") {
      out = SidebarWorktreeLimit::all();
      return {};
    }
    if (name == "limited") return std::unexpected(r.error_at(*t, "invalid type: unit variant, expected newtype variant"));
    return std::unexpected(r.error_at(*t, fmt::format("unknown variant `{}`, expected `all` or `limited`", name)));
  }
  if (t->kind != TokenKind::BeginObject) return std::unexpected(r.error_at(*t, "expected value"));
  const Token* k = QZ_TRY(r.next());
  if (k->kind != TokenKind::Key) return std::unexpected(r.error_at(*k, "expected value"));
  std::string_view name = r.text(*k);
  SidebarWorktreeLimit limit;
  if (name == "all") {
    const Token* v = QZ_TRY(r.next());
    if (v->kind != TokenKind::Null) {
      QZ_TRY(r.value_end());
      return std::unexpected(r.invalid_type(*v, "unit"));
    }
    limit = SidebarWorktreeLimit::all();
  } else if (name == "limited") {
    const Token& v = r.peek();
    if (v.kind == TokenKind::Signed) return std::unexpected(r.invalid_value(v, "usize"));
    if (v.kind != TokenKind::Unsigned) {
      QZ_TRY(r.value_end());
      return std::unexpected(r.invalid_type(v, "usize"));
    }
    QZ_TRY(r.next());
    limit = SidebarWorktreeLimit::limited(v.u);
  } else {
    return std::unexpected(r.error_at(*k, fmt::format("unknown variant `{}`, expected `all` or `limited`", name)));
  }
  const Token* close = QZ_TRY(r.next());
  if (close->kind != TokenKind::EndObject) return std::unexpected(r.error_at(*close, "expected value"));
  out = limit;
  return {};
}

util::Result<void> Codec<SidebarWorktreeLimit>::write(Writer& w, const SidebarWorktreeLimit& value) {
  if (!value.limit) {
    w.string("all");
    return {};
  }
  w.begin_object();
  w.key("limited");
  w.u64(*value.limit);
  w.end_object();
  return {};
}

util::Result<void> TabPlacementCodec::read(Reader& r, WorkspaceTabPlacement& out) {
  const Token* t = QZ_TRY(r.next());
  if (t->kind != TokenKind::String) return std::unexpected(r.invalid_type(*t, "a string"));
  std::string_view name = r.text(*t);
  if (name == "left") out = WorkspaceTabPlacement::Left;
  else if (name == "right") out = WorkspaceTabPlacement::Right;
  else if (name == "bottom") out = WorkspaceTabPlacement::Bottom;
  else out = WorkspaceTabPlacement::Top;
  return {};
}

util::Result<void> TabPlacementCodec::write(Writer& w, WorkspaceTabPlacement value) {
  w.string(enum_name(value));
  return {};
}

util::Result<void> RailWidthCodec::read(Reader& r, float& out) {
  constexpr float kDefault = 196.0f;
  float width = kDefault;
  QZ_TRY(Codec<float>::read(r, width));
  out = (width >= 140.0f && width <= 400.0f) ? width : kDefault;
  return {};
}

util::Result<void> RailWidthCodec::write(Writer& w, float value) { return Codec<float>::write(w, value); }

const RecordDef<WindowBoundsSettings>& RecordSchema<WindowBoundsSettings>::def() {
  using S = WindowBoundsSettings;
  static const auto def = RecordBuilder<S>("struct WindowBoundsSettings")
                              .field("x", &S::x, {.required = true})
                              .field("y", &S::y, {.required = true})
                              .field("width", &S::width, {.required = true})
                              .field("height", &S::height, {.required = true})
                              .field("state", &S::state)
                              .field("display_id", &S::display_id)
                              .build();
  return def;
}

const RecordDef<NotificationSoundSettings>& RecordSchema<NotificationSoundSettings>::def() {
  using S = NotificationSoundSettings;
  static const auto def =
      RecordBuilder<S>("struct NotificationSoundSettings")
          .field("task_complete", &S::task_complete)
          .field("approval_needed", &S::approval_needed)
          .field("delivery_mode", &S::delivery_mode)
          .field("task_complete_delivery_mode_override", &S::task_complete_delivery_mode_override,
                 {.when = WriteWhen::IfPresent})
          .field("approval_needed_delivery_mode_override", &S::approval_needed_delivery_mode_override,
                 {.when = WriteWhen::IfPresent})
          .field("break_through_focus", &S::break_through_focus, {.aliases = {"persistent_alerts"}})
          .field("system_notifications_enabled", &S::system_notifications_enabled, {.when = WriteWhen::Never})
          .build();
  return def;
}

const RecordDef<PaletteSettings>& RecordSchema<PaletteSettings>::def() {
  using S = PaletteSettings;
  static const auto def = RecordBuilder<S>("struct PaletteSettings")
                              .field("show_files", &S::show_files)
                              .field("show_worktrees", &S::show_worktrees)
                              .field("show_tabs", &S::show_tabs)
                              .field("show_commands", &S::show_commands)
                              .field("show_breadcrumbs", &S::show_breadcrumbs)
                              .build();
  return def;
}

const RecordDef<TelemetrySettings>& RecordSchema<TelemetrySettings>::def() {
  static const auto def = RecordBuilder<TelemetrySettings>("struct TelemetrySettings")
                              .field("enabled", &TelemetrySettings::enabled, {.required = true})
                              .build();
  return def;
}

const RecordDef<ReviewSubmitPref>& RecordSchema<ReviewSubmitPref>::def() {
  using S = ReviewSubmitPref;
  static const auto def = RecordBuilder<S>("struct ReviewSubmitPref")
                              .field("default_destination", &S::default_destination)
                              .field("last_new_chat_provider", &S::last_new_chat_provider)
                              .field("last_agent_provider", &S::last_agent_provider)
                              .build();
  return def;
}

const RecordDef<AppSettings>& RecordSchema<AppSettings>::def() {
  using S = AppSettings;
  constexpr auto kIfPresent = WriteWhen::IfPresent;
  constexpr auto kIfNotEmpty = WriteWhen::IfNotEmpty;
  constexpr auto kIfTrue = WriteWhen::IfTrue;
  constexpr auto kNever = WriteWhen::Never;
  static const auto def =
      RecordBuilder<S>("struct AppSettings")
          .field("default_tool", &S::default_tool, {.required = true})
          .field("default_add_action", &S::default_add_action)
          .field("tools", &S::tools, {.required = true})
          .field("ai_routing", &S::ai_routing)
          .field("provider_profiles", &S::provider_profiles, {.when = kIfNotEmpty})
          .field("custom_models", &S::custom_models, {.when = kIfNotEmpty})
          .field("model_visibility", &S::model_visibility, {.when = kIfNotEmpty})
          .field("ai_execution", &S::ai_execution)
          .field("action_prompt_dispatch", &S::action_prompt_dispatch)
          .field("action_behavior_advanced", &S::action_behavior_advanced, {.when = kIfTrue})
          .field("experimental", &S::experimental)
          .field("font_family", &S::font_family)
          .field("mono_font_family", &S::mono_font_family)
          .field("terminal_font_family", &S::terminal_font_family)
          .field("terminal_color_scheme", &S::terminal_color_scheme)
          .field("font_size", &S::font_size)
          .field("line_height", &S::line_height)
          .field("projects", &S::projects)
          .field("pinned_worktree_order", &S::pinned_worktree_order, {.when = kIfNotEmpty})
          .field("active_project_id", &S::active_project_id)
          .field("global_worktree_root", &S::global_worktree_root, {.when = kIfPresent})
          .field("update_channel", &S::update_channel)
          .field("telemetry", &S::telemetry)
          .field("palette", &S::palette)
          .field("show_workspace_numbers_on_cmd_hold", &S::show_workspace_numbers_on_cmd_hold)
          .field("confirm_before_quitting_app", &S::confirm_before_quitting_app, {.when = kIfTrue})
          .field("confirm_before_closing_running_tab", &S::confirm_before_closing_running_tab, {.when = kIfTrue})
          .field("theme_mode", &S::theme_mode)
          .field<TabPlacementCodec>("workspace_tab_placement", &S::workspace_tab_placement)
          .field<RailWidthCodec>("workspace_vertical_tab_rail_width", &S::workspace_vertical_tab_rail_width)
          .field("loading_indicator_style", &S::loading_indicator_style)
          .field("app_icon", &S::app_icon)
          .field("last_open_app", &S::last_open_app)
          .field("right_panel_tab", &S::right_panel_tab)
          .field("default_right_panel_layout_mode", &S::default_right_panel_layout_mode)
          .field("bypass_permissions", &S::bypass_permissions, {.when = kNever})
          .field("codex_dangerous_bypass", &S::codex_dangerous_bypass, {.when = kNever})
          .field("background_cli_thread_replies", &S::background_cli_thread_replies, {.when = kNever})
          .field("notification_sounds", &S::notification_sounds)
          .field("migrated_system_notifications", &S::migrated_system_notifications)
          .field("chat_editor_perf_v2", &S::chat_editor_perf_v2)
          .field("chat_editor_completion_v2", &S::chat_editor_completion_v2)
          .field("chat_editor_mentions_v1", &S::chat_editor_mentions_v1)
          .field("chat_editor_tx_undo_v1", &S::chat_editor_tx_undo_v1)
          .field("window_bounds", &S::window_bounds)
          .field("workspaces", &S::workspaces)
          .field("active_workspace_id", &S::active_workspace_id)
          .field("delete_local_branch_on_cleanup", &S::delete_local_branch_on_cleanup)
          .field("delete_remote_tracking_branches_on_cleanup", &S::delete_remote_tracking_branches_on_cleanup)
          .field("auto_fast_forward", &S::auto_fast_forward)
          .field("auto_fast_forward_default_branch", &S::auto_fast_forward_default_branch)
          .field("automatic_branch_naming", &S::automatic_branch_naming)
          .field("ui_scale", &S::ui_scale)
          .field("chat_ui_scale", &S::chat_ui_scale, {.when = kIfPresent})
          .field("terminal_tab_font_size", &S::terminal_tab_font_size, {.when = kIfPresent})
          .field("sidebar_terminal_font_size", &S::sidebar_terminal_font_size, {.when = kIfPresent})
          .field("editor_font_size", &S::editor_font_size, {.when = kIfPresent})
          .field("worktree_sort_mode", &S::worktree_sort_mode)
          .field("left_sidebar_layout", &S::left_sidebar_layout)
          .field("compact_sidebar_label_style", &S::compact_sidebar_label_style)
          .field("sidebar_show_commit_status", &S::sidebar_show_commit_status,
                 {.aliases = {"compact_sidebar_show_commit_status"}})
          .field("sidebar_worktree_limit", &S::sidebar_worktree_limit,
                 {.write_if = [](const S& s) { return s.sidebar_worktree_limit != SidebarWorktreeLimit::limited(5); }})
          .field("last_installed_version", &S::last_installed_version)
          .field("last_seen_version", &S::last_seen_version)
          .field("previous_installed_version", &S::previous_installed_version)
          .field("auto_hide_sidebars", &S::auto_hide_sidebars)
          .field("left_sidebar_width", &S::left_sidebar_width)
          .field("left_sidebar_hidden", &S::left_sidebar_hidden)
          .field("right_panel_width", &S::right_panel_width)
          .field("right_panel_hidden", &S::right_panel_hidden)
          .field("center_top_bar_visible", &S::center_top_bar_visible)
          .field("center_bottom_bar_visible", &S::center_bottom_bar_visible)
          .field("migrated_sidebar_layout_to_global", &S::migrated_sidebar_layout_to_global)
          .field("pip_pinned", &S::pip_pinned)
          .field("dismissed_project_welcome", &S::dismissed_project_welcome)
          .field("compact_sidebar_intro_seen", &S::compact_sidebar_intro_seen)
          .field("diff_word_wrap", &S::diff_word_wrap)
          .field("diff_view_mode", &S::diff_view_mode)
          .field("review_submit", &S::review_submit)
          .field("show_file_edits_inline", &S::show_file_edits_inline)
          .field("show_live_edits_in_chat", &S::show_live_edits_in_chat)
          .field("expand_streaming_file_edits_by_default", &S::expand_streaming_file_edits_by_default)
          .field("migrated_live_edits_visibility", &S::migrated_live_edits_visibility)
          .field("migrated_live_edits_default_off", &S::migrated_live_edits_default_off)
          .field("ai_tier", &S::ai_tier)
          .build();
  return def;
}

}  // namespace qz_settings::file_format

namespace qz_settings {

util::Result<AppSettings> read_settings_document(std::string_view text) {
  return file_format::read_document<AppSettings>(text);
}

util::Result<std::string> write_settings_document(const AppSettings& settings) {
  return file_format::write_document(settings);
}

}  // namespace qz_settings
