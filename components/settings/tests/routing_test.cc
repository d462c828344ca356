#include <gtest/gtest.h>

#include "settings/ai_routing.h"

namespace qz_settings {
namespace {

using P = AiProvider;
using T = AiRoutingTarget;

ProviderModelOverrides models(std::optional<std::string> session, std::optional<std::string> fast = std::nullopt,
                              std::optional<std::string> thorough = std::nullopt) {
  return ProviderModelOverrides{std::move(session), std::move(fast), std::move(thorough), {}};
}

TEST(Routing, DefaultsSendEverythingToTheSessionProviderWithoutModel) {
  AiRoutingDefaults d;
  for (T t : kAllTargets) EXPECT_EQ(d.resolve(t), (ResolvedRoute{P::ClaudeCode, std::nullopt})) << enum_name(t);
}

TEST(Routing, ResolveTable) {
  struct Case {
    const char* what;
    std::function<void(AiRoutingDefaults&)> setup;
    T target;
    ResolvedRoute expected;
  };
  const Case cases[] = {
      {"fast bucket without inheritance", [](auto& d) {
         d.fast_inherits_session_default = false;
         d.per_provider_models.set(P::OpenaiCodex, models(std::nullopt, "gpt-5.4-mini"));
       }, T::InlineCommit, {P::OpenaiCodex, "gpt-5.4-mini"}},
      {"session default unaffected", [](auto& d) {
         d.fast_inherits_session_default = false;
         d.per_provider_models.set(P::ClaudeCode, models("opus"));
       }, T::SessionDefault, {P::ClaudeCode, "opus"}},
      {"inherited bucket uses session model", [](auto& d) {
         d.per_provider_models.set(P::ClaudeCode, models("opus", "haiku"));
       }, T::CommitPush, {P::ClaudeCode, "opus"}},
      {"action override keeps the target's bucket", [](auto& d) {
         d.action_provider_overrides.set(T::CreatePr, P::OpenaiCodex);
         d.per_provider_models.set(P::OpenaiCodex, models("s", "f"));
       }, T::CreatePr, {P::OpenaiCodex, "f"}},
      {"per-target model wins even when empty", [](auto& d) {
         auto m = models("s");
         m.action_overrides.set(T::Review, "");
         d.per_provider_models.set(P::ClaudeCode, m);
       }, T::Review, {P::ClaudeCode, ""}},
      {"no fall-back from thorough to session model", [](auto& d) {
         d.thorough_inherits_session_default = false;
         d.thorough_provider = P::ClaudeCode;
         d.per_provider_models.set(P::ClaudeCode, models("s"));
       }, T::FixCi, {P::ClaudeCode, std::nullopt}},
  };
  for (const auto& c : cases) {
    AiRoutingDefaults d;
    c.setup(d);
    EXPECT_EQ(d.resolve(c.target), c.expected) << c.what;
  }
}

TEST(Routing, BucketModel) {
  AiRoutingDefaults d;
  d.per_provider_models.set(P::ClaudeCode, models("s", "f", "t"));
  EXPECT_EQ(d.resolved_bucket_model(ActionBucket::Fast), "s");
  d.fast_inherits_session_default = false;
  d.fast_provider = P::ClaudeCode;
  EXPECT_EQ(d.resolved_bucket_model(ActionBucket::Fast), "f");
}

AiRoutingOverride selector_override(std::optional<std::string> app, std::optional<std::string> project,
                                    std::optional<std::string> branch) {
  AiRoutingOverride o;
  o.selector.app_id = std::move(app);
  o.selector.project_id = std::move(project);
  o.selector.branch_pattern = std::move(branch);
  return o;
}

TEST(Routing, SelectorPrecedenceTable) {
  AiRoutingContext full{.app_id = "app", .project_id = "p1", .workspace_id = {}, .branch = "feat/a/b"};
  struct Case {
    AiRoutingOverride o;
    AiRoutingContext context;
    std::optional<uint8_t> expected;
  };
  const Case cases[] = {
      {selector_override({}, "p1", "feat/*"), full, 6},
      {selector_override("app", "p1", {}), full, 5},
      {selector_override("app", {}, "feat/**"), full, 4},
      {selector_override("app", {}, {}), full, 3},
      {selector_override({}, {}, "feat/*"), full, 2},
      {selector_override({}, {}, {}), full, 1},
      {selector_override({}, {}, {}), AiRoutingContext{}, 1},
      {selector_override({}, "p1", {}), AiRoutingContext{.app_id = "app"}, std::nullopt},
      {selector_override({}, "p2", {}), full, std::nullopt},
      {selector_override({}, {}, "fix/*"), full, std::nullopt},
      {selector_override({}, {}, "feat/*"), AiRoutingContext{.project_id = "p1"}, std::nullopt},
      {selector_override({}, {}, "[unclosed"), full, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.o.selector.match_precedence(c.context), c.expected);
}

TEST(Routing, OverridesApplyByPrecedenceThenListOrder) {
  AiRoutingSettings settings;
  auto specific = selector_override({}, "p1", "main");
  specific.thorough_provider = P::Cursor;
  auto general = selector_override({}, "p1", {});
  general.thorough_provider = P::Kiro;
  auto later_tie = selector_override({}, "p1", {});
  later_tie.thorough_provider = P::Pi;
  settings.overrides = {specific, general, later_tie};
  AiRoutingContext context{.project_id = "p1", .branch = "main"};
  EXPECT_EQ(settings.resolve_with_context(T::FixCi, context).provider, P::Cursor);

  settings.overrides = {general, later_tie};
  EXPECT_EQ(settings.resolve_with_context(T::FixCi, context).provider, P::Pi);
}

TEST(Routing, OverrideProviderTurnsInheritanceOff) {
  AiRoutingSettings settings;
  auto o = selector_override({}, {}, {});
  o.fast_provider = P::OpenaiCodex;
  o.per_provider_models.set(P::OpenaiCodex, models(std::nullopt, "mini"));
  settings.overrides = {o};
  EXPECT_EQ(settings.resolve_with_context(T::InlineCommit, {}), (ResolvedRoute{P::OpenaiCodex, "mini"}));
  EXPECT_EQ(settings.resolve_with_context(T::SessionDefault, {}).provider, P::ClaudeCode);

  o.fast_inherits_session_default = true;  // the override's own flag wins
  settings.overrides = {o};
  EXPECT_EQ(settings.resolve_with_context(T::InlineCommit, {}).provider, P::ClaudeCode);
}

TEST(Routing, TierOverridesApplyUnconditionally) {
  AiRoutingDefaults d;
  AiRoutingTierOverrides tier;
  tier.thorough_provider = P::Kiro;
  tier.action_provider_overrides.set(T::Review, P::Cursor);
  d.apply_tier_overrides(tier);
  EXPECT_FALSE(d.thorough_inherits_session_default);
  EXPECT_EQ(d.resolve(T::FixCi).provider, P::Kiro);
  EXPECT_EQ(d.resolve(T::Review).provider, P::Cursor);
  EXPECT_TRUE(AiRoutingTierOverrides{}.is_default());
  EXPECT_FALSE(tier.is_default());
}

TEST(Routing, BranchGlobTable) {
  struct Case {
    const char* pattern;
    const char* branch;
    bool matches;
  };
  const Case cases[] = {
      {"feat/*", "feat/a/b", true},      {"feat/*", "fix/a", false},     {"feat/?", "feat/ab", false},
      {"feat/?", "feat/é", true},         {"[a-c]x", "bx", true},         {"[!a-c]x", "bx", false},
      {"[^a-c]x", "dx", true},            {"{feat,fix}/*", "fix/1", true}, {"{feat,fix}/*", "chore/1", false},
      {"a/**/b", "a/b", true},            {"a/**/b", "a/x/y/b", true},     {"**/b", "b", true},
      {"\\*", "*", true},                 {"\\*", "x", false},             {"Main", "main", false},
      {"{a,{b,c}}d", "cd", true},         {"[]]", "]", true},              {"release-*", "release-1.2", true},
  };
  for (const auto& c : cases) {
    auto glob = BranchGlob::compile(c.pattern);
    ASSERT_TRUE(glob) << c.pattern;
    EXPECT_EQ(glob->matches(c.branch), c.matches) << c.pattern << " on " << c.branch;
  }
  for (const char* invalid : {"[abc", "{a,b", "trailing\\", "[z-a]", "a}"}) {
    EXPECT_FALSE(BranchGlob::compile(invalid)) << invalid;
  }
}

TEST(Routing, ProviderDefaults) {
  auto codex = routing_defaults_for_provider(P::OpenaiCodex);
  EXPECT_EQ(codex.choice(T::SessionDefault), (ProviderModelChoice{P::OpenaiCodex, "gpt-5.5"}));
  EXPECT_EQ(codex.choice(T::InlineCommit), (ProviderModelChoice{P::OpenaiCodex, "gpt-5.4-mini"}));
  EXPECT_EQ(codex.fast_provider, P::OpenaiCodex);
  auto pi = routing_defaults_for_provider(P::Pi);
  EXPECT_EQ(pi.choice(T::InlineCommit), (ProviderModelChoice{P::Pi, ""}));
  EXPECT_TRUE(pi.fast_inherits_session_default);
}

}  // namespace
}  // namespace qz_settings
