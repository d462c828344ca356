#include <gtest/gtest.h>

#include "settings/ai_routing.h"

namespace qz_settings {
namespace {

using P = AiProvider;
using T = AiRoutingTarget;

TEST(LegacyRouting, MajorityAndTies) {
  std::vector<P> two_two{P::OpenaiCodex, P::OpenaiCodex, P::ClaudeCode, P::ClaudeCode};
  EXPECT_EQ(majority_provider(two_two, P::Kiro), P::Kiro);
  std::vector<P> clear{P::ClaudeCode, P::OpenaiCodex, P::OpenaiCodex};
  EXPECT_EQ(majority_provider(clear, P::ClaudeCode), P::OpenaiCodex);
}

TEST(LegacyRouting, FastBucketFromMajority) {
  AiRoutingDefaults d;
  d.choice(T::InlineCommit) = {P::OpenaiCodex, "gpt-5.4-mini"};
  d.choice(T::CreatePr) = {P::ClaudeCode, "opus"};
  d.choice(T::CommitPush) = {P::ClaudeCode, "opus"};
  d.migrate_legacy_into_new_fields();
  EXPECT_EQ(d.fast_provider, P::ClaudeCode);
  EXPECT_FALSE(d.fast_inherits_session_default);
  ASSERT_TRUE(d.action_provider_overrides.find(T::InlineCommit));
  EXPECT_EQ(*d.action_provider_overrides.find(T::InlineCommit), P::OpenaiCodex);
}

TEST(LegacyRouting, ThoroughTieGoesToFixCi) {
  AiRoutingDefaults d;
  d.choice(T::FixCi) = {P::OpenaiCodex, "gpt-5.5"};
  d.choice(T::FixComments) = {P::OpenaiCodex, "gpt-5.5"};
  d.choice(T::ResolveConflicts) = {P::ClaudeCode, "x"};
  d.choice(T::Review) = {P::ClaudeCode, "x"};
  d.migrate_legacy_into_new_fields();
  EXPECT_EQ(d.thorough_provider, P::OpenaiCodex);
  EXPECT_EQ(*d.action_provider_overrides.find(T::ResolveConflicts), P::ClaudeCode);
  EXPECT_EQ(*d.action_provider_overrides.find(T::Review), P::ClaudeCode);
  EXPECT_FALSE(d.action_provider_overrides.contains(T::FixMergeBlocked));
}

TEST(LegacyRouting, UniformBucketModelsAreGathered) {
  AiRoutingDefaults d;
  for (T t : {T::InlineCommit, T::CreatePr, T::CommitPush}) d.choice(t) = {P::ClaudeCode, "m"};
  d.choice(T::SessionDefault) = {P::ClaudeCode, ""};
  d.migrate_legacy_into_new_fields();
  const auto* claude = d.per_provider_models.find(P::ClaudeCode);
  ASSERT_TRUE(claude);
  EXPECT_EQ(claude->fast, "m");
  EXPECT_EQ(claude->session_default, std::nullopt);  // an empty model adds nothing
  for (T t : {T::InlineCommit, T::CreatePr, T::CommitPush}) EXPECT_FALSE(claude->action_overrides.contains(t));

  AiRoutingDefaults mixed;
  mixed.choice(T::InlineCommit) = {P::ClaudeCode, "a"};
  mixed.choice(T::CreatePr) = {P::ClaudeCode, "b"};
  mixed.choice(T::CommitPush) = {P::ClaudeCode, "a"};
  mixed.migrate_legacy_into_new_fields();
  EXPECT_EQ(mixed.per_provider_models.find(P::ClaudeCode)->action_overrides.size(), 3u);
  EXPECT_EQ(mixed.per_provider_models.find(P::ClaudeCode)->fast, std::nullopt);
}

TEST(LegacyRouting, LegacyTierChoices) {
  AiRoutingDefaults d;
  AiRoutingTierOverrides tier;
  tier.choice(T::SessionDefault) = ProviderModelChoice{P::Cursor, ""};
  tier.choice(T::FixChanges) = ProviderModelChoice{P::Kiro, "auto"};
  d.apply_legacy_tier_overrides(tier);
  EXPECT_EQ(d.session_default_provider, P::Cursor);
  EXPECT_EQ(d.per_provider_models.find(P::Cursor)->session_default, "");
  EXPECT_EQ(d.resolve(T::FixChanges), (ResolvedRoute{P::Kiro, "auto"}));
}

TEST(LegacyRouting, SanitiseRulesInOrder) {
  DetectedModels none;
  DetectedModels open_code_empty;
  open_code_empty.set(P::OpenCode, {});
  DetectedModels cursor_detected;
  cursor_detected.set(P::Cursor, {" gpt-x "});
  struct Case {
    ProviderModelChoice in;
    const DetectedModels* detected;
    std::string expected;
  };
  const Case cases[] = {
      {{P::Kiro, ""}, &none, "auto"},                              // 1: empty → default
      {{P::Pi, ""}, &none, ""},                                    // 1: no list, unchanged
      {{P::OpenaiCodex, "gpt-5.4-nano"}, &none, "gpt-5.5"},        // 2
      {{P::GrokBuild, "grok-composer-2.5-fast"}, &none, "grok-composer-2.5-fast"},  // 3
      {{P::OpenaiCodex, "gpt-5"}, &none, "gpt-5"},                 // 4
      {{P::Cursor, "gpt-x"}, &cursor_detected, "gpt-x"},           // 5
      {{P::OpenCode, "anything"}, &open_code_empty, ""},           // 6
      {{P::Cursor, "other"}, &cursor_detected, "auto"},            // 6
      {{P::ClaudeCode, "unknown"}, &none, "claude-opus-4-8[1m]"},  // 7
      {{P::Cursor, "unknown"}, &none, "unknown"},                  // 7
      {{P::Hermes, "any"}, &none, ""},                             // 7
      {{P::GeminiCli, "old"}, &none, "gemini-2.5-pro"},            // 7
  };
  for (const auto& c : cases) {
    auto out = sanitize_provider_model_choice(c.in, *c.detected);
    EXPECT_EQ(out.provider, c.in.provider);
    EXPECT_EQ(out.model_id, c.expected) << enum_name(c.in.provider) << " " << c.in.model_id;
  }
}

TEST(LegacyRouting, SanitisingIsIdempotentAndCompilesSelectors) {
  AiRoutingSettings s;
  s.defaults.choice(T::Review) = {P::ClaudeCode, "gone"};
  AiRoutingOverride o;
  o.selector.branch_pattern = "feat/*";
  o.choice(T::CreatePr) = ProviderModelChoice{P::OpenaiCodex, "gpt-5.4-nano"};
  s.overrides = {o};
  sanitize_ai_routing_settings(s, {});
  auto once = s;
  sanitize_ai_routing_settings(s, {});
  EXPECT_EQ(s, once);
  EXPECT_EQ(s.defaults.choice(T::Review).model_id, "claude-opus-4-8[1m]");
  EXPECT_EQ(s.overrides[0].choice(T::CreatePr)->model_id, "gpt-5.5");
  EXPECT_TRUE(s.overrides[0].selector.branch_matcher);
}

}  // namespace
}  // namespace qz_settings
