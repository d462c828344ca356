#include <gtest/gtest.h>

#include "settings/ai_provider.h"
#include "settings/execution.h"

namespace qz_settings {
namespace {

using P = AiProvider;

TEST(Providers, PresetKeysMapExactly) {
  EXPECT_EQ(provider_for_preset_key("omp"), P::OhMyPi);
  EXPECT_EQ(provider_for_preset_key("opencode"), P::OpenCode);
  EXPECT_EQ(provider_for_preset_key("copilot"), P::GithubCopilot);
  EXPECT_EQ(provider_for_preset_key("Grok"), std::nullopt);
  EXPECT_EQ(provider_for_preset_key(" claude"), std::nullopt);
  EXPECT_EQ(provider_for_preset_key("terminal"), std::nullopt);
  for (P p : enum_values<P>()) EXPECT_EQ(provider_for_preset_key(preset_key(p)), p);
}

TEST(Providers, AvailableWithoutChoiceIsDefaultSetPlusExperimental) {
  ExperimentalSettings e;
  EXPECT_EQ(available_providers(e), std::vector<P>(kDefaultProviderSet.begin(), kDefaultProviderSet.end()));
  e.experimental_providers = {P::Hermes, P::Kiro, P::Hermes};
  auto expected = std::vector<P>(kDefaultProviderSet.begin(), kDefaultProviderSet.end());
  expected.push_back(P::Hermes);
  expected.push_back(P::Kiro);
  EXPECT_EQ(available_providers(e), expected);
}

TEST(Providers, ExplicitChoiceIsNormalisedAndWins) {
  ExperimentalSettings e;
  e.enabled_providers = {P::GithubCopilot, P::ClaudeCode, P::ClaudeCode};
  e.experimental_providers = {P::Hermes};
  EXPECT_EQ(available_providers(e), (std::vector<P>{P::ClaudeCode, P::GithubCopilot}));
}

TEST(Providers, EnablingAvailableProviderChangesNothing) {
  ExperimentalSettings e;
  EXPECT_FALSE(e.set_provider_enabled(P::ClaudeCode, true));
  EXPECT_TRUE(e.enabled_providers.empty());
  EXPECT_FALSE(e.set_provider_enabled(P::Hermes, false));

  EXPECT_TRUE(e.set_provider_enabled(P::Hermes, true));
  EXPECT_EQ(e.enabled_providers, (std::vector<P>{P::ClaudeCode, P::OpenaiCodex, P::Pi, P::OhMyPi, P::GrokBuild,
                                                 P::Cursor, P::AntigravityCli, P::Hermes, P::OpenCode}));
  EXPECT_EQ(e.experimental_providers, (std::vector<P>{P::AntigravityCli, P::Hermes}));

  EXPECT_TRUE(e.set_provider_enabled(P::AntigravityCli, false));
  EXPECT_EQ(std::count(e.enabled_providers.begin(), e.enabled_providers.end(), P::AntigravityCli), 0);
  EXPECT_EQ(e.experimental_providers, (std::vector<P>{P::Hermes}));
}

TEST(Providers, LaunchFlagsUseCanonicalKeys) {
  ExperimentalSettings e;
  e.set_provider_launch_flags(" Codex ", "--fast");
  EXPECT_EQ(e.raw_launch_flags_for_provider_key("codex"), "--fast");
  EXPECT_EQ(e.raw_launch_flags_for_provider_key("CODEX"), "--fast");
  e.set_provider_launch_flags("Codex", "   ");
  EXPECT_EQ(e.raw_launch_flags_for_provider_key("codex"), std::nullopt);
  e.set_provider_launch_flags("claude_code", "--x");
  EXPECT_TRUE(e.provider_launch_flags.empty());
  e.set_provider_launch_flags("claude", "  --keep spaces ");
  EXPECT_EQ(e.raw_launch_flags_for_provider_key("claude"), "  --keep spaces ");
  EXPECT_EQ(canonical_provider_launch_flags_key(" Claude "), "claude");
  EXPECT_EQ(canonical_provider_launch_flags_key("claude_code"), std::nullopt);
}

TEST(Providers, BypassFollowsClaudeModeWhenSet) {
  AiExecutionSettings e;
  e.bypass_claude_permissions = true;
  EXPECT_TRUE(e.bypass_for_provider("CLAUDE"));
  e.claude_permission_mode = ClaudePermissionMode::Auto;
  EXPECT_FALSE(e.bypass_for_provider("CLAUDE"));
  e.claude_permission_mode = ClaudePermissionMode::Bypass;
  e.bypass_claude_permissions = false;
  EXPECT_TRUE(e.bypass_for_provider("claude"));
  e.bypass_antigravity_permissions = true;
  EXPECT_TRUE(e.bypass_for_provider("AGY"));
  EXPECT_TRUE(e.bypass_for_provider("antigravity"));
  e.bypass_permissions = true;
  EXPECT_FALSE(e.bypass_for_provider("hermes"));
}

TEST(Providers, CommandFileNameMatches) {
  struct Case {
    const char* command;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"/usr/bin/AGY.EXE", "agy", true}, {"  agy  ", "agy", true},        {"agy/", "agy", false},
      {"agy.exe.exe", "agy", false},     {"agy.sh", "agy", false},         {"C:\\tools\\agy.exe", "agy", true},
      {"/opt/antigravity", "antigravity", true}, {"/", "/", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_file_name_matches(c.command, c.name), c.matches) << c.command << " vs " << c.name;
  }
  EXPECT_TRUE(is_antigravity_command("/bin/antigravity"));
  EXPECT_FALSE(is_antigravity_command("gravity"));
  EXPECT_EQ(encode_model_item_id("codex", "gpt-5.5"), "codex:gpt-5.5");
}

}  // namespace
}  // namespace qz_settings
