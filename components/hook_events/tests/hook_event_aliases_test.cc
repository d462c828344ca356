#include "hook_events/hook_event_aliases.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace hook_events {
namespace {

using Kind = CanonicalHookEvent;

TEST(HookEventAliases, ListsHaveTheirStoredSizes) {
  const size_t expected[] = {46, 28, 2, 9, 5, 5, 6, 42};
  auto lists = alias_lists();
  ASSERT_EQ(lists.size(), kCanonicalHookEventCount);
  size_t total = 0;
  for (size_t i = 0; i < lists.size(); ++i) {
    EXPECT_EQ(static_cast<size_t>(lists[i].kind), i);
    EXPECT_EQ(lists[i].aliases.size(), expected[i]) << canonical_name(lists[i].kind);
    total += lists[i].aliases.size();
  }
  EXPECT_EQ(total, 143u);
}

TEST(HookEventAliases, NoSpellingIsInTwoListsIgnoringCase) {
  std::set<std::pair<std::string, Kind>> seen;
  std::set<std::string> folded;
  for (const AliasList& list : alias_lists()) {
    for (std::string_view alias : list.aliases) {
      std::string lower(alias);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      seen.insert({lower, list.kind});
      folded.insert(lower);
    }
  }
  EXPECT_EQ(seen.size(), folded.size());
}

// The hook script splices each list, joined with "|", into a shell `case`
// pattern unquoted.
TEST(HookEventAliases, NoAliasActsAsAGlobOrEndsACasePattern) {
  for (const AliasList& list : alias_lists()) {
    for (std::string_view alias : list.aliases) {
      EXPECT_FALSE(alias.empty());
      EXPECT_EQ(alias.find_first_of("*?[]()| \t\n;&$`\"'\\<>"), std::string_view::npos) << alias;
    }
  }
}

TEST(HookEventAliases, EveryAliasNormalisesToItsOwnList) {
  for (const AliasList& list : alias_lists()) {
    for (std::string_view alias : list.aliases) {
      EXPECT_EQ(normalize_hook_event_type(alias), list.kind) << alias;
    }
  }
}

TEST(HookEventAliases, NormaliseTable) {
  struct Case {
    std::string_view input;
    std::optional<Kind> expected;
  };
  const Case cases[] = {
      {"userpromptsubmit", Kind::Start},
      {"USERPROMPTSUBMIT", Kind::Start},
      {"  UserPromptSubmit \t", Kind::Start},
      {"agent-turn-complete", Kind::ToolActivity},
      {"SubagentStart", Kind::SubagentStop},
      {"PreToolUse", Kind::PermissionRequest},
      {"turncomplete", Kind::TurnComplete},
      {"STOP", Kind::Stop},
      {"\xC2\xA0stop\xE3\x80\x80", Kind::Stop},  // Unicode white space is trimmed too
      {"AfterAgent", std::nullopt},
      {"sessionStart", std::nullopt},
      {"session_end", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"St\xC3\xB6p", std::nullopt},
      {"Stop ping", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_hook_event_type(c.input), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace hook_events
