#include <gtest/gtest.h>

#include "settings/migrations.h"

namespace qz_settings {
namespace {

using P = AiProvider;
using T = AiRoutingTarget;

// A document as an old version might have left it.
AppSettings old_document() {
  AppSettings s;
  s.default_tool = "aider";
  s.tools = {{"aider", {"Aider", "aider"}},
             {"claude", {"Claude Code", "claude"}},
             {"cursor", {"Cursor", "agent", {"--x"}}},
             {"kiro", {"Kiro", "/opt/kiro"}}};
  s.ai_routing.version = 1;
  s.ai_routing.defaults.choice(T::InlineCommit) = {P::OpenaiCodex, "gpt-5.4-nano"};
  AiRoutingOverride o;
  for (T t : {T::InlineCommit, T::CreatePr, T::CommitPush}) {
    o.choice(t) = ProviderModelChoice{P::ClaudeCode, "claude-sonnet-5"};
  }
  s.ai_routing.overrides = {o};
  s.bypass_permissions = true;
  s.codex_dangerous_bypass = true;
  s.background_cli_thread_replies = true;
  s.experimental.enabled_providers = {P::Kiro, P::ClaudeCode, P::GeminiCli};
  s.notification_sounds.system_notifications_enabled = false;
  Workspace w = Workspace::create("w");
  w.left_sidebar_width = 300;
  s.workspaces = {w};
  s.show_live_edits_in_chat = true;
  return s;
}

TEST(Migrations, OldDocumentIsBroughtUpToDate) {
  AppSettings s = old_document();
  run_migrations(s);
  EXPECT_FALSE(s.tools.contains("aider"));
  EXPECT_EQ(s.tools.at("cursor").command, "cursor-agent");
  EXPECT_EQ(s.tools.at("cursor").args, std::vector<std::string>{"--x"});
  EXPECT_EQ(s.tools.at("kiro").command, "/opt/kiro");
  EXPECT_EQ(s.tools.at("hermes").args, std::vector<std::string>{"--tui"});
  EXPECT_TRUE(s.tools.contains("terminal"));
  EXPECT_EQ(s.default_tool, "claude");  // follows the session provider

  EXPECT_TRUE(s.ai_execution.bypass_claude_permissions);
  EXPECT_TRUE(s.ai_execution.bypass_codex_permissions);
  EXPECT_EQ(s.ai_execution.codex_permission_bypass_mode, CodexPermissionBypassMode::DangerousBypass);
  EXPECT_FALSE(s.bypass_permissions || s.codex_dangerous_bypass || s.background_cli_thread_replies);

  EXPECT_EQ(s.ai_routing.version, 2u);
  EXPECT_EQ(s.ai_routing.defaults.choice(T::InlineCommit).model_id, "gpt-5.5");
  const auto& o = s.ai_routing.overrides[0];
  EXPECT_EQ(o.fast_provider, P::ClaudeCode);
  EXPECT_TRUE(o.action_provider_overrides.empty());
  EXPECT_EQ(o.per_provider_models.find(P::ClaudeCode)->fast, "claude-sonnet-5");
  EXPECT_TRUE(o.per_provider_models.find(P::ClaudeCode)->action_overrides.empty());

  EXPECT_TRUE(s.experimental.review);
  EXPECT_EQ(s.experimental.experimental_providers, (std::vector<P>{P::Kiro, P::GeminiCli}));
  EXPECT_EQ(s.notification_sounds.delivery_mode, NotificationDeliveryMode::Never);
  EXPECT_TRUE(s.migrated_system_notifications);
  EXPECT_EQ(s.left_sidebar_width, 300.0f);
  EXPECT_FALSE(s.workspaces[0].left_sidebar_width);
  EXPECT_FALSE(s.show_live_edits_in_chat);
  EXPECT_TRUE(s.migrated_live_edits_default_off);
}

TEST(Migrations, RunningTwiceEqualsOnce) {
  AppSettings once = old_document();
  run_migrations(once);
  AppSettings twice = once;
  run_migrations(twice);
  EXPECT_EQ(twice, once);

  AppSettings fresh = AppSettings::default_document();
  run_migrations(fresh);
  AppSettings again = fresh;
  run_migrations(again);
  EXPECT_EQ(again, fresh);
}

TEST(Migrations, OverrideConversionWithMixedProviders) {
  AiRoutingOverride o;
  o.choice(T::InlineCommit) = ProviderModelChoice{P::ClaudeCode, "m"};
  o.choice(T::CreatePr) = ProviderModelChoice{P::ClaudeCode, "m"};
  o.choice(T::CommitPush) = ProviderModelChoice{P::OpenaiCodex, "m"};
  convert_legacy_override(o);
  EXPECT_EQ(o.fast_provider, P::ClaudeCode);
  EXPECT_EQ(*o.action_provider_overrides.find(T::CommitPush), P::OpenaiCodex);
  EXPECT_EQ(o.per_provider_models.find(P::ClaudeCode)->action_overrides.size(), 2u);
  EXPECT_EQ(*o.per_provider_models.find(P::OpenaiCodex)->action_overrides.find(T::CommitPush), "m");

  AiRoutingOverride tie;
  tie.choice(T::FixCi) = ProviderModelChoice{P::OpenaiCodex, ""};
  tie.choice(T::FixComments) = ProviderModelChoice{P::OpenaiCodex, ""};
  tie.choice(T::ResolveConflicts) = ProviderModelChoice{P::ClaudeCode, ""};
  tie.choice(T::Review) = ProviderModelChoice{P::ClaudeCode, ""};
  convert_legacy_override(tie);
  EXPECT_EQ(tie.thorough_provider, P::ClaudeCode);  // the first collected choice
  EXPECT_EQ(*tie.action_provider_overrides.find(T::FixCi), P::OpenaiCodex);
  // Empty models are carried over, and gathered like any other.
  EXPECT_EQ(tie.per_provider_models.find(P::OpenaiCodex)->action_overrides.size(), 2u);
}

TEST(Migrations, PartialBucketOnlyAddsActionOverrides) {
  AiRoutingOverride o;
  o.choice(T::Review) = ProviderModelChoice{P::Kiro, "auto"};
  convert_legacy_override(o);
  EXPECT_EQ(o.thorough_provider, std::nullopt);
  EXPECT_EQ(*o.action_provider_overrides.find(T::Review), P::Kiro);
}

TEST(Migrations, UntouchedRoutingFollowsTheDefaultTool) {
  AppSettings s = AppSettings::default_document();
  s.default_tool = "codex";
  migrate_ai_routing(s);
  EXPECT_EQ(s.ai_routing.defaults.session_default_provider, P::OpenaiCodex);
  EXPECT_EQ(s.default_tool, "codex");

  AppSettings changed = AppSettings::default_document();
  changed.default_tool = "codex";
  changed.ai_routing.defaults.thorough_provider = P::Kiro;
  migrate_ai_routing(changed);
  EXPECT_EQ(changed.ai_routing.defaults.session_default_provider, P::ClaudeCode);
  EXPECT_EQ(changed.default_tool, "claude");
}

TEST(Migrations, BypassFoldRespectsDangerousMode) {
  AppSettings s;
  s.ai_execution = AiExecutionSettings{};
  s.ai_execution.bypass_permissions = true;
  s.ai_execution.codex_permission_bypass_mode = CodexPermissionBypassMode::DangerousBypass;
  fold_legacy_permission_bypass(s);
  EXPECT_TRUE(s.ai_execution.bypass_claude_permissions);
  EXPECT_FALSE(s.ai_execution.bypass_codex_permissions);
  EXPECT_FALSE(s.ai_execution.bypass_permissions);
}

TEST(Migrations, NotificationDeliveryWithMarker) {
  AppSettings s;
  s.migrated_system_notifications = true;
  s.notification_sounds.system_notifications_enabled = false;
  migrate_notification_delivery(s);
  EXPECT_EQ(s.notification_sounds.delivery_mode, NotificationDeliveryMode::Never);
  EXPECT_FALSE(s.notification_sounds.system_notifications_enabled);

  AppSettings unmarked;
  migrate_notification_delivery(unmarked);
  EXPECT_EQ(unmarked.notification_sounds.delivery_mode, NotificationDeliveryMode::OnlyWhenNotFocused);
  EXPECT_TRUE(unmarked.migrated_system_notifications);
}

}  // namespace
}  // namespace qz_settings
