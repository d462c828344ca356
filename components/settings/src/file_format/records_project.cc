// Projects with their sidebar state, usage statistics, labels, avatars and
// settings, the pins across projects, and provider-profile selections.
#include "file_format/schemas.h"
#include "support/text.h"

namespace qz_settings::file_format {
namespace {

struct SelectionRepr {
  std::string mode;
  std::optional<std::string> profile;
};

// The structured shape, or none when the value does not have it; its own
// errors are never reported.
std::optional<SelectionRepr> read_structured(Reader r) {
  if (r.peek().kind != TokenKind::BeginObject) return std::nullopt;
  std::optional<std::string> mode;
  std::optional<std::optional<std::string>> profile;
  bool failed = false;
  auto walked = read_members(r, "a map", [&](const Token&, std::string_view key) -> util::Result<void> {
    if (key == "mode" && !mode && r.peek().kind == TokenKind::String) {
      mode = std::string(r.text(r.peek()));
    } else if (key == "profile" && !profile &&
               (r.peek().kind == TokenKind::String || r.peek().kind == TokenKind::Null)) {
      profile = r.peek().kind == TokenKind::Null ? std::nullopt : std::optional<std::string>(r.text(r.peek()));
    } else if (key == "mode" || key == "profile") {
      failed = true;
    }
    return r.skip_value();
  });
  if (!walked || failed || !mode) return std::nullopt;
  return SelectionRepr{std::move(*mode), profile.value_or(std::nullopt)};
}

}  // namespace

util::Result<void> Codec<ProviderProfileSelection>::read(Reader& r, ProviderProfileSelection& out) {
  size_t end = QZ_TRY(r.value_end());  // the value is taken whole first
  const Token& first = r.peek();
  const Token& last = r.stream().tokens[end - 1];
  auto structured = read_structured(r);
  r.seek(end);
  if (structured) {
    const std::string& mode = structured->mode;
    if (mode == "cli_default") {
      out = ProviderProfileSelection::cli_default();
    } else if (mode == "inherit") {
      out = ProviderProfileSelection::inherit();
    } else if (mode == "profile") {
      if (!structured->profile) return std::unexpected(r.error_at(last, "missing field `profile`"));
      std::string_view name = trim(*structured->profile);
      if (name.empty()) {
        return std::unexpected(r.error_at(last, "invalid value: string \"\", expected a non-empty profile name"));
      }
      out = ProviderProfileSelection::named(std::string(name));
    } else {
      return std::unexpected(r.error_at(
          last, fmt::format("unknown variant `{}`, expected one of `inherit`, `cli_default`, `profile`", mode)));
    }
    return {};
  }
  if (first.kind == TokenKind::String) {
    std::string_view name = trim(r.text(first));
    out = name.empty() ? ProviderProfileSelection::cli_default() : ProviderProfileSelection::named(std::string(name));
    return {};
  }
  return std::unexpected(r.error_at(last, "data did not match any variant of untagged enum SelectionRepr"));
}

util::Result<void> Codec<ProviderProfileSelection>::write(Writer& w, const ProviderProfileSelection& value) {
  using Mode = ProviderProfileSelection::Mode;
  w.begin_object();
  w.key("mode");
  switch (value.mode) {
    case Mode::Inherit: w.string("inherit"); break;
    case Mode::CliDefault: w.string("cli_default"); break;
    case Mode::Profile:
      w.string("profile");
      w.key("profile");
      w.string(value.profile);
      break;
  }
  w.end_object();
  return {};
}

const RecordDef<ProjectAvatarReference>& RecordSchema<ProjectAvatarReference>::def() {
  static const auto def = RecordBuilder<ProjectAvatarReference>("struct ProjectAvatarReference")
                              .field("cache_key", &ProjectAvatarReference::cache_key, {.required = true})
                              .field("local_path", &ProjectAvatarReference::local_path, {.required = true})
                              .build();
  return def;
}

const RecordDef<WorktreeUsageStats>& RecordSchema<WorktreeUsageStats>::def() {
  using S = WorktreeUsageStats;
  static const auto def =
      RecordBuilder<S>("struct WorktreeUsageStats")
          .field("created_at", &S::created_at, {.when = WriteWhen::IfPresent})
          .field("last_interaction_at", &S::last_interaction_at, {.when = WriteWhen::IfPresent})
          .field("last_uncommitted_change_at", &S::last_uncommitted_change_at, {.when = WriteWhen::IfPresent})
          .field("usage_score", &S::usage_score)
          .field("score_updated_at", &S::score_updated_at, {.when = WriteWhen::IfPresent})
          .field("last_user_message_at", &S::last_user_message_at, {.when = WriteWhen::IfPresent})
          .build();
  return def;
}

const RecordDef<WorktreeFeatureLabel>& RecordSchema<WorktreeFeatureLabel>::def() {
  using S = WorktreeFeatureLabel;
  static const auto def = RecordBuilder<S>("struct WorktreeFeatureLabel")
                              .field("manual_label", &S::manual_label, {.when = WriteWhen::IfPresent})
                              .field("cached_pr_label", &S::cached_pr_label, {.when = WriteWhen::IfPresent})
                              .field("automatic_label", &S::automatic_label, {.when = WriteWhen::IfPresent})
                              .field("first_prompt_excerpt", &S::first_prompt_excerpt, {.when = WriteWhen::IfPresent})
                              .field("created_from_pr", &S::created_from_pr, {.when = WriteWhen::IfTrue})
                              .build();
  return def;
}

const RecordDef<ProjectUiState>& RecordSchema<ProjectUiState>::def() {
  using S = ProjectUiState;
  static const auto def =
      RecordBuilder<S>("struct ProjectUiState")
          .field("display_name", &S::display_name, {.when = WriteWhen::IfPresent})
          .field("collapsed", &S::collapsed)
          .field("color", &S::color)
          .field("show_external_worktrees", &S::show_external_worktrees)
          .field("show_main_worktree", &S::show_main_worktree)
          .field("show_shared_context_branches", &S::show_shared_context_branches)
          .field("hidden_worktree_branches", &S::hidden_worktree_branches, {.when = WriteWhen::IfNotEmpty})
          .field("manual_worktree_order", &S::manual_worktree_order, {.when = WriteWhen::IfPresent})
          .field("pinned_worktrees", &S::pinned_worktrees, {.when = WriteWhen::IfNotEmpty})
          .field("worktree_usage", &S::worktree_usage, {.when = WriteWhen::IfNotEmpty})
          .field("worktree_feature_labels", &S::worktree_feature_labels, {.when = WriteWhen::IfNotEmpty})
          .field("project_avatar", &S::project_avatar, {.when = WriteWhen::IfPresent})
          .build();
  return def;
}

const RecordDef<ProjectSettings>& RecordSchema<ProjectSettings>::def() {
  using S = ProjectSettings;
  static const auto def =
      RecordBuilder<S>("struct ProjectSettings")
          .field("default_branch", &S::default_branch)
          .field("default_target_branch", &S::default_target_branch)
          .field("branch_prefix", &S::branch_prefix)
          .field("default_tool", &S::default_tool)
          .field("worktree_root", &S::worktree_root)
          .field("custom_icon", &S::custom_icon, {.when = WriteWhen::IfPresent})
          .field("setup_scripts", &S::setup_scripts)
          .field("run_scripts", &S::run_scripts)
          .field("pre_cleanup_scripts", &S::pre_cleanup_scripts)
          .field("teardown_scripts", &S::teardown_scripts)
          .field("post_cleanup_scripts", &S::post_cleanup_scripts)
          .field("auto_run_setup_scripts", &S::auto_run_setup_scripts)
          .field("setup_scripts_run_in_background", &S::setup_scripts_run_in_background)
          .field("auto_clear_setup_script_output", &S::auto_clear_setup_script_output)
          .field("auto_clear_run_script_output", &S::auto_clear_run_script_output)
          .field("ai_tier", &S::ai_tier)
          .field("provider_profile_overrides", &S::provider_profile_overrides, {.when = WriteWhen::IfNotEmpty})
          .build();
  return def;
}

const RecordDef<Project>& RecordSchema<Project>::def() {
  static const auto def = RecordBuilder<Project>("struct Project")
                              .field("id", &Project::id, {.required = true})
                              .field("name", &Project::name, {.required = true})
                              .field("main_repo_path", &Project::main_repo_path, {.required = true})
                              .field("ui_state", &Project::ui_state)
                              .field("settings", &Project::settings)
                              .build();
  return def;
}

const RecordDef<PinnedWorktreeOrderEntry>& RecordSchema<PinnedWorktreeOrderEntry>::def() {
  static const auto def = RecordBuilder<PinnedWorktreeOrderEntry>("struct PinnedWorktreeOrderEntry")
                              .field("project_id", &PinnedWorktreeOrderEntry::project_id, {.required = true})
                              .field("branch", &PinnedWorktreeOrderEntry::branch, {.required = true})
                              .build();
  return def;
}

}  // namespace qz_settings::file_format
