#include "settings/hook_event_aliases.h"

#include <gtest/gtest.h>

#include <set>

#include "support/text.h"

namespace qz_settings {
namespace {

TEST(HookEventAliases, ListsHaveTheirSizesAndNoSpellingTwice) {
  const std::map<CanonicalHookEvent, size_t> sizes{
      {CanonicalHookEvent::Start, 46},          {CanonicalHookEvent::Stop, 28},
      {CanonicalHookEvent::TurnComplete, 2},    {CanonicalHookEvent::PermissionRequest, 9},
      {CanonicalHookEvent::UserInputRequested, 5}, {CanonicalHookEvent::PlanModePrompt, 5},
      {CanonicalHookEvent::SubagentStop, 6},    {CanonicalHookEvent::ToolActivity, 42}};
  std::map<std::string, CanonicalHookEvent> seen;
  size_t total = 0;
  for (CanonicalHookEvent kind : kCanonicalHookEvents) {
    EXPECT_EQ(hook_event_aliases(kind).size(), sizes.at(kind)) << canonical_hook_event_name(kind);
    for (std::string_view alias : hook_event_aliases(kind)) {
      ++total;
      auto [it, fresh] = seen.emplace(ascii_lowercase(alias), kind);
      // Case-only duplicates within one list are allowed; across lists never.
      if (!fresh) EXPECT_EQ(it->second, kind) << alias;
      EXPECT_EQ(normalize_hook_event_type(alias), kind) << alias;
    }
  }
  EXPECT_EQ(total, 143u);
}

TEST(HookEventAliases, Normalisation) {
  struct Case {
    std::string_view text;
    std::optional<CanonicalHookEvent> kind;
  };
  const Case cases[] = {
      {"  userpromptsubmit ", CanonicalHookEvent::Start},
      {"USERPROMPTSUBMIT", CanonicalHookEvent::Start},
      {"agent-turn-complete", CanonicalHookEvent::ToolActivity},
      {"SubagentStart", CanonicalHookEvent::SubagentStop},
      {"PreToolUse", CanonicalHookEvent::PermissionRequest},
      {"STOP", CanonicalHookEvent::Stop},
      {"AfterAgent", std::nullopt},
      {"sessionStart", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"St\xC3\xB6p", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_hook_event_type(c.text), c.kind) << c.text;
}

TEST(HookEventAliases, PatternJoinsTheListForAShellCase) {
  EXPECT_EQ(hook_event_alias_pattern(CanonicalHookEvent::TurnComplete), "TurnComplete|turncomplete");
  for (CanonicalHookEvent kind : kCanonicalHookEvents) {
    // Nothing in an alias may act as a glob or end the case pattern.
    EXPECT_EQ(hook_event_alias_pattern(kind).find_first_of("*?[]() \t;&$`\"'\\"), std::string::npos);
  }
}

}  // namespace
}  // namespace qz_settings
