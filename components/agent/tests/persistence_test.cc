#include "agent/persistence.h"

#include <gtest/gtest.h>

namespace qz_agent {
namespace {

TEST(AgentPersistence, WritesTheExactLayout) {
  PersistedNotifications doc{{{"/src/app", NotificationAttention::Completion, true},
                              {"/src/\"q\"", std::nullopt, true}}};
  EXPECT_EQ(*serialize_persisted_notifications(doc),
            "{\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"worktree_path\": \"/src/app\",\n"
            "      \"attention\": \"Completion\",\n"
            "      \"finished_unseen\": true\n"
            "    },\n"
            "    {\n"
            "      \"worktree_path\": \"/src/\\\"q\\\"\",\n"
            "      \"attention\": null,\n"
            "      \"finished_unseen\": true\n"
            "    }\n"
            "  ]\n"
            "}");
  EXPECT_EQ(*serialize_persisted_notifications({}), "{\n  \"entries\": []\n}");
  EXPECT_EQ(parse_persisted_notifications(*serialize_persisted_notifications(doc)), doc);
}

TEST(AgentPersistence, InvalidUtf8PathFailsSerialisation) {
  auto r = serialize_persisted_notifications({{{"/bad\xff", std::nullopt, true}}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "path contains invalid UTF-8 characters");
}

TEST(AgentPersistence, LenientReadingAndItsLimits) {
  using A = NotificationAttention;
  struct Case {
    std::string_view text;
    std::optional<PersistedNotifications> expected;  // nothing: must fail
  };
  const Case cases[] = {
      {R"([[]])", PersistedNotifications{}},
      {R"([])", std::nullopt},
      {R"([[], []])", std::nullopt},
      {R"({"entries":[["/a"]]})", PersistedNotifications{{{"/a", std::nullopt, false}}}},
      {R"({"entries":[["/a",{"UserInputRequired":null},true]]})",
       PersistedNotifications{{{"/a", A::UserInputRequired, true}}}},
      {R"({"entries":[{"worktree_path":"/a","extra":1}]})", PersistedNotifications{{{"/a", std::nullopt, false}}}},
      {R"({"entries":[{"worktree_path":"/a","attention":"PlanModePrompt"}]})",
       PersistedNotifications{{{"/a", A::PlanModePrompt, false}}}},
      {R"({"entries":[["/a",null,true,1]]})", std::nullopt},
      {R"({"entries":[[]]})", std::nullopt},
      {R"({"entries":[{"attention":null}]})", std::nullopt},
      {R"({"entries":[{"worktree_path":"/a","worktree_path":"/b"}]})", std::nullopt},
      {R"({"entries":[{"worktree_path":"/a","attention":"Nope"}]})", std::nullopt},
      {R"({"entries":[{"worktree_path":"/a","finished_unseen":"yes"}]})", std::nullopt},
      {R"({"entries":[]} trailing)", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const Case& c : cases) {
    auto parsed = parse_persisted_notifications(c.text);
    if (c.expected) {
      ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().to_string();
      EXPECT_EQ(*parsed, *c.expected) << c.text;
    } else {
      EXPECT_FALSE(parsed) << c.text;
    }
  }
}

}  // namespace
}  // namespace qz_agent
