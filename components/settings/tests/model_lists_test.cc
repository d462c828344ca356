#include <gtest/gtest.h>

#include "settings/model_lists.h"
#include "settings/tool_status.h"

namespace qz_settings {
namespace {

using P = AiProvider;
using Ids = std::vector<std::string>;

// The run-time caches are process-wide: every test starts from empty ones.
class ModelLists : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    tool_status::set_custom_models_cache({});
    tool_status::set_model_visibility_cache({});
    tool_status::set_runtime_detected_models({});
  }
};

TEST_F(ModelLists, DefaultsAndFallbacks) {
  for (P p : {P::OpenCode, P::Pi, P::GithubCopilot, P::FactoryDroid, P::AntigravityCli, P::Hermes}) {
    EXPECT_EQ(default_model_for_provider(p), std::nullopt);
  }
  EXPECT_EQ(default_model_for_provider(P::Kiro), (ProviderModelChoice{P::Kiro, "auto"}));
  EXPECT_EQ(default_model_or_fallback(P::Hermes), (ProviderModelChoice{P::ClaudeCode, "claude-opus-4-8[1m]"}));
  EXPECT_EQ(fast_model_or_default_for_provider(P::GrokBuild), (ProviderModelChoice{P::GrokBuild, "grok-build"}));
  EXPECT_EQ(fast_model_or_default_for_provider(P::Cursor), (ProviderModelChoice{P::Cursor, "auto"}));
  EXPECT_EQ(fast_model_or_default_for_provider(P::Pi), (ProviderModelChoice{P::ClaudeCode, "claude-opus-4-8[1m]"}));
}

TEST_F(ModelLists, CodexDropsRetiredModelAndAppendsNewOnes) {
  auto models = resolve_models_for_provider_from_detected_models(P::OpenaiCodex, {"gpt-5.4-nano", "gpt-5.5", "gpt-9"});
  EXPECT_EQ(models, (Ids{"gpt-5.5", "gpt-5.4", "gpt-5.4-mini", "gpt-5.3-codex", "gpt-5.3-codex-spark", "gpt-9"}));
}

TEST_F(ModelLists, PiUsesFallbackOnlyWithoutDetections) {
  EXPECT_EQ(resolve_models_for_provider_from_detected_models(P::Pi, {}).size(), 10u);
  EXPECT_EQ(resolve_models_for_provider_from_detected_models(P::Pi, {"x/y"}), Ids{"x/y"});
}

TEST_F(ModelLists, CustomModelsReplaceEverythingUnlessBlank) {
  DetectedModels detected;
  detected.set(P::OpenCode, {" a ", "", "b"});
  EXPECT_EQ(resolve_all_models_for_provider_with_runtime_cache(P::OpenCode, detected), (Ids{"a", "b"}));

  CustomModelsCache blank;
  blank.set(P::OpenCode, {{"  ", "x"}});
  tool_status::set_custom_models_cache(blank);
  DetectedModels runtime;
  runtime.set(P::OpenCode, {"r"});
  tool_status::set_runtime_detected_models(runtime);
  EXPECT_EQ(resolve_all_models_for_provider_with_runtime_cache(P::OpenCode, detected), Ids{"r"});

  CustomModelsCache custom;
  custom.set(P::OpenCode, {{" mine ", ""}});
  tool_status::set_custom_models_cache(custom);
  EXPECT_EQ(resolve_all_models_for_provider_with_runtime_cache(P::OpenCode, detected), Ids{"mine"});
}

TEST_F(ModelLists, VisibilityFilterAndSelectedModel) {
  ModelVisibilityCache visibility;
  visibility.set(P::Cursor, {true, {}});
  tool_status::set_model_visibility_cache(visibility);
  EXPECT_EQ(dropdown_models_for_provider_with_runtime_cache(P::Cursor, {}, std::nullopt), Ids{});
  EXPECT_EQ(dropdown_models_for_provider_with_runtime_cache(P::Cursor, {}, " sel "), Ids{"sel"});

  visibility.set(P::Cursor, {true, {" auto "}});
  tool_status::set_model_visibility_cache(visibility);
  EXPECT_EQ(dropdown_models_for_provider_with_runtime_cache(P::Cursor, {}, " auto "), Ids{"auto"});
}

TEST_F(ModelLists, CacheEpochCountsOnlyRealChanges) {
  CustomModelsCache cache;
  cache.set(P::Kiro, {{"k", ""}});
  uint64_t before = tool_status::custom_models_epoch();
  tool_status::set_custom_models_cache(cache);
  tool_status::set_custom_models_cache(cache);
  EXPECT_EQ(tool_status::custom_models_epoch(), before + 1);
}

}  // namespace
}  // namespace qz_settings
