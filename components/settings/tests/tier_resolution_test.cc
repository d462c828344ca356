#include <gtest/gtest.h>

#include "settings/app_settings.h"

namespace qz_settings {
namespace {

using P = AiProvider;
using T = AiRoutingTarget;

class Tiers : public ::testing::Test {
 protected:
  void SetUp() override {
    project_id = s.add_project(Project::create("p", "/p")).id;
    s.workspaces.push_back(Workspace::create("w"));
    workspace_id = s.workspaces[0].id;
  }
  AiTierSettings& project_tier() { return s.project_mut(project_id)->settings.ai_tier; }
  AiTierSettings& workspace_tier() { return s.workspaces[0].ai_tier; }

  AppSettings s;
  std::string project_id, workspace_id;
};

TEST_F(Tiers, PromptProjectThenWorkspaceThenBuiltIn) {
  project_tier().prompt_overrides.of(T::CreatePr) = PromptTemplate{"project", ""};
  workspace_tier().prompt_overrides.of(T::CreatePr) = PromptTemplate{"workspace", ""};
  EXPECT_EQ(s.resolve_prompt(T::CreatePr, project_id, workspace_id).instructions, "project");
  project_tier().prompt_overrides.of(T::CreatePr).reset();
  EXPECT_EQ(s.resolve_prompt(T::CreatePr, project_id, workspace_id).instructions, "workspace");
  EXPECT_EQ(s.resolve_prompt(T::CreatePr, "", ""), default_prompt_template(T::CreatePr));
}

TEST_F(Tiers, ExecutionIgnoresTheGlobalTier) {
  s.ai_execution.bypass_permissions = true;
  s.ai_tier.execution_overrides.bypass_permissions = false;
  EXPECT_TRUE(s.resolve_ai_execution("", "").bypass_permissions);
  workspace_tier().execution_overrides.bypass_permissions = true;
  project_tier().execution_overrides.bypass_permissions = false;
  EXPECT_FALSE(s.resolve_ai_execution(project_id, workspace_id).bypass_permissions);
}

TEST_F(Tiers, CustomCommandsListEveryScope) {
  auto command = [](const char* name) {
    auto c = CustomCommandTemplate::blank();
    c.name = name;
    return c;
  };
  s.ai_tier.custom_commands = {command("g")};
  project_tier().custom_commands = {command("p")};
  auto all = s.resolve_custom_commands(project_id, workspace_id);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "g");
  EXPECT_EQ(all[1].name, "p");
  auto scopes = s.resolve_custom_commands_by_scope(project_id, workspace_id);
  ASSERT_EQ(scopes.size(), 2u);
  EXPECT_EQ(scopes[0].first, "Global");
  EXPECT_EQ(scopes[1].first, "Project");
}

TEST_F(Tiers, NamingRuleDispatchAndAddAction) {
  project_tier().branch_naming_rule = "   ";
  workspace_tier().branch_naming_rule = "  ws/rule ";
  EXPECT_EQ(s.resolve_branch_naming_rule(project_id, workspace_id), "ws/rule");
  EXPECT_EQ(s.resolve_branch_naming_rule("", ""), kDefaultBranchNamingRule);

  EXPECT_EQ(s.resolve_action_prompt_dispatch_mode(T::Review, false, "", ""), std::nullopt);
  EXPECT_EQ(s.resolve_action_prompt_dispatch_mode(T::CreatePr, false, "", ""),
            ActionPromptDispatchMode::InjectCurrentOrNewTab);
  EXPECT_EQ(s.resolve_action_prompt_dispatch_mode(T::CreatePr, true, "", ""), ActionPromptDispatchMode::AlwaysNewTab);
  s.ai_tier.dispatch_overrides.modes[0][1] = ActionPromptDispatchMode::BackgroundTab;
  EXPECT_EQ(s.resolve_action_prompt_dispatch_settings(project_id, workspace_id).mode(0, true),
            ActionPromptDispatchMode::BackgroundTab);

  s.default_add_action = DefaultAddAction::Terminal;
  workspace_tier().default_add_action = DefaultAddAction::Quorvex;
  EXPECT_EQ(s.resolve_default_add_action(project_id, workspace_id), DefaultAddAction::Quorvex);
  EXPECT_EQ(s.resolve_default_add_action("", ""), DefaultAddAction::Terminal);
}

TEST_F(Tiers, ProviderEnabledPerProject) {
  EXPECT_FALSE(s.resolve_provider_enabled(P::Hermes, project_id, workspace_id));
  project_tier().provider_overrides.of(P::Hermes) = true;
  EXPECT_TRUE(s.resolve_provider_enabled(P::Hermes, project_id, workspace_id));
  EXPECT_FALSE(s.resolve_provider_enabled(P::Hermes, "", workspace_id));
  auto keys = s.resolve_available_provider_preset_keys(project_id, "");
  EXPECT_EQ(keys, (std::vector<std::string>{"claude", "codex", "pi", "omp", "grok", "cursor", "antigravity", "hermes",
                                            "opencode"}));
}

TEST_F(Tiers, RoutingGlobalWorkspaceProjectThenSelectors) {
  s.ai_tier.routing_overrides.fast_provider = P::OpenaiCodex;
  project_tier().routing_overrides.fast_provider = P::ClaudeCode;
  AiRoutingContext context{.project_id = project_id, .workspace_id = workspace_id};
  EXPECT_EQ(s.effective_routing_defaults_with_tier(context).resolve(T::CommitPush).provider, P::ClaudeCode);
  EXPECT_EQ(s.effective_routing_defaults_with_tier({}).resolve(T::CommitPush).provider, P::OpenaiCodex);

  AiRoutingOverride o;
  o.selector.project_id = project_id;
  o.fast_provider = P::Cursor;
  s.ai_routing.overrides = {o};
  EXPECT_EQ(s.effective_routing_defaults_with_tier(context).resolve(T::CommitPush).provider, P::Cursor);

  // Older per-target choices of a tier apply before its named fields.
  workspace_tier().routing_overrides.choice(T::Review) = ProviderModelChoice{P::Kiro, "auto"};
  EXPECT_EQ(s.effective_routing_defaults_with_tier(context).resolve(T::Review), (ResolvedRoute{P::Kiro, "auto"}));
}

TEST_F(Tiers, NamingModelChoices) {
  EXPECT_TRUE(resolve_naming_model_choices(s, {}, 0).empty());
  auto choices = resolve_naming_model_choices(s, {}, 3);
  EXPECT_EQ(choices, (std::vector<ProviderModelChoice>{
                         {P::ClaudeCode, "claude-haiku-4-5"}, {P::OpenaiCodex, "gpt-5.4-mini"}, {P::Cursor, ""}}));

  s.ai_tier.naming_model = ProviderModelChoice{P::OpenaiCodex, "gpt-5.4-nano"};
  choices = resolve_naming_model_choices(s, {}, 2);
  EXPECT_EQ(choices, (std::vector<ProviderModelChoice>{{P::OpenaiCodex, "gpt-5.5"}, {P::ClaudeCode, "claude-haiku-4-5"}}));

  s.ai_tier.naming_model = ProviderModelChoice{P::Hermes, "x"};  // cannot name
  EXPECT_EQ(resolve_naming_model_choices(s, {}, 1)[0].provider, P::ClaudeCode);
}

}  // namespace
}  // namespace qz_settings
