#include <gtest/gtest.h>

#include "settings/app_settings.h"

namespace qz_settings {
namespace {

using Mode = ProviderProfileSelection::Mode;

TEST(Tools, PickerOrderAndAvailability) {
  AppSettings s;
  s.tools = {{"claude", {"Claude", "claude"}},       {"codex", {"Codex", "codex"}},
             {"zz-plain", {"Alpha", "a"}},          {"aa-plain", {"Alpha", "b"}},
             {"terminal", {"Terminal", ""}},        {"hermes", {"Hermes", "hermes"}}};
  std::vector<std::string> keys;
  for (const auto& [key, tool] : s.available_tools()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"codex", "claude", "aa-plain", "zz-plain", "terminal"}));

  s.default_tool = "terminal";
  EXPECT_EQ(s.default_ai_preset(), nullptr);
  s.default_tool = "codex";
  EXPECT_EQ(s.default_ai_preset()->name, "Codex");
}

class Profiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ProviderProfileSettings claude;
    claude.profiles = {{" work ", "~/cfg/work", "blue", " --w "}, {"work", "/other", "red", ""}, {"home", "/h", {}, ""}};
    claude.default_profile = "home";
    claude.default_profile_launch_flags = " --default ";
    s.provider_profiles["claude"] = claude;
    s.provider_profiles["codex"] = {};
    project = s.add_project(Project::create("p", "/p")).id;
    s.workspaces.push_back(Workspace::create("w"));
    workspace = s.workspaces[0].id;
  }
  AppSettings s;
  std::string project, workspace;
};

TEST_F(Profiles, NamesAndQueries) {
  EXPECT_EQ(s.provider_profile_names("claude"), (std::vector<std::string>{"work", "work", "home"}));
  EXPECT_TRUE(s.provider_profile_exists("claude", "work"));
  EXPECT_FALSE(s.provider_profile_exists("claude", "  "));
  EXPECT_EQ(s.provider_profile_color("claude", "work"), "blue");  // the first match only
  EXPECT_EQ(s.provider_profile_launch_flags("claude", "work"), "--w");
  EXPECT_EQ(s.provider_default_profile_color("codex"), "neutral");
  EXPECT_EQ(s.provider_default_profile_color("grok"), std::nullopt);
  EXPECT_EQ(s.provider_default_profile_launch_flags("claude"), "--default");
}

TEST_F(Profiles, ResolutionOrder) {
  auto resolved = [&] { return s.resolved_provider_profile_selection("claude", project, workspace); };
  EXPECT_EQ(resolved(), ProviderProfileSelection::named("home"));

  s.project_mut(project)->settings.provider_profile_overrides["claude"] = ProviderProfileSelection::named("deleted");
  s.workspaces[0].provider_profile_overrides["claude"] = ProviderProfileSelection::named(" work");
  EXPECT_EQ(resolved(), ProviderProfileSelection::named("work"));

  s.project_mut(project)->settings.provider_profile_overrides["claude"] = ProviderProfileSelection::inherit();
  s.workspaces[0].provider_profile_overrides["claude"] = ProviderProfileSelection::cli_default();
  EXPECT_EQ(resolved(), ProviderProfileSelection::cli_default());
  EXPECT_EQ(s.resolved_provider_profile_name("claude", project, workspace), std::nullopt);

  s.provider_profiles["claude"].default_profile = "  ";
  s.workspaces[0].provider_profile_overrides.clear();
  EXPECT_EQ(resolved().mode, Mode::CliDefault);
}

TEST_F(Profiles, SelectionShortcuts) {
  auto cli = ProviderProfileSelection::cli_default();
  EXPECT_EQ(s.provider_profile_config_dir_for_selection("claude", cli, project, workspace), std::nullopt);
  EXPECT_EQ(s.provider_profile_launch_flags_for_selection("claude", cli, project, workspace), "--default");
  auto home = s.provider_profile_config_dir_for_selection("claude", ProviderProfileSelection::inherit(), {}, {});
  EXPECT_EQ(home, std::filesystem::path("/h"));
}

TEST(ModelCaches, TrimDedupeAndSkipUnknownKeys) {
  AppSettings s;
  s.custom_models["codex"] = {{" m ", " First "}, {"m", "Second"}, {"  ", "blank"}};
  s.custom_models["unknown"] = {{"x", ""}};
  s.model_visibility["cursor"] = {false, {" ", ""}};
  s.model_visibility["kiro"] = {true, {}};
  s.model_visibility["pi"] = {false, {" a ", "a", "b"}};
  auto custom = s.custom_models_cache();
  ASSERT_TRUE(custom.find(AiProvider::OpenaiCodex));
  EXPECT_EQ(*custom.find(AiProvider::OpenaiCodex), (std::vector<CustomModel>{{"m", "First"}}));
  EXPECT_EQ(custom.size(), 1u);
  auto visibility = s.model_visibility_cache();
  EXPECT_FALSE(visibility.contains(AiProvider::Cursor));
  EXPECT_EQ(*visibility.find(AiProvider::Kiro), (ModelVisibility{true, {}}));
  EXPECT_EQ(visibility.find(AiProvider::Pi)->visible_ids, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace qz_settings
