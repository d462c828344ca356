#include "agent_registry/agent_registry.h"

#include <gtest/gtest.h>

namespace agent_registry {
namespace {

AgentRegistryEntry entry(std::string id, std::optional<std::string> label = std::nullopt) {
  AgentRegistryEntry e;
  e.stable_target_id = std::move(id);
  e.label = std::move(label);
  e.provider_key = "codex";
  return e;
}

class AgentRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.upsert(entry("terminal:a"));
    registry.upsert(entry("terminal:b"));
    registry.upsert(entry("chat:c"));
  }
  std::optional<std::string> label_of(std::string_view target) {
    return registry.entries().find(target)->second.label;
  }
  AgentRegistry registry;
};

TEST_F(AgentRegistryTest, LabelsAreTrimmedAndBlankLabelsRefused) {
  ASSERT_TRUE(registry.set_label("terminal:a", "  reviewer \t", false));
  EXPECT_EQ(label_of("terminal:a"), "reviewer");
  EXPECT_EQ(registry.resolve_label(" reviewer "), "terminal:a");

  auto blank = registry.set_label("terminal:a", "   ", false);
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), (ApiError{"validation_failed", "agent label cannot be empty"}));
  EXPECT_EQ(label_of("terminal:a"), "reviewer");
}

TEST_F(AgentRegistryTest, TakenLabelConflictsUnlessReplaced) {
  ASSERT_TRUE(registry.set_label("terminal:a", "x", false));
  auto conflict = registry.set_label("terminal:b", "x", false);
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error(), (ApiError{"conflict", "agent label 'x' is already assigned"}));
  EXPECT_EQ(label_of("terminal:a"), "x");
  EXPECT_EQ(label_of("terminal:b"), std::nullopt);

  ASSERT_TRUE(registry.set_label("terminal:b", "x", true));
  EXPECT_EQ(label_of("terminal:a"), std::nullopt);
  EXPECT_EQ(label_of("terminal:b"), "x");
  EXPECT_EQ(registry.resolve_label("x"), "terminal:b");
  EXPECT_EQ(registry.labels().size(), 1u);
}

TEST_F(AgentRegistryTest, NewLabelReplacesOldOne) {
  ASSERT_TRUE(registry.set_label("terminal:a", "old", false));
  ASSERT_TRUE(registry.set_label("terminal:a", "new", false));
  EXPECT_EQ(registry.resolve_label("old").error(), (ApiError{"not_found", "agent label 'old' not found"}));
  EXPECT_EQ(registry.resolve_label("new"), "terminal:a");
}

TEST_F(AgentRegistryTest, UpsertCarriesTheEntrysLabel) {
  ASSERT_TRUE(registry.set_label("terminal:a", "x", false));
  registry.upsert(entry("terminal:a"));
  EXPECT_EQ(label_of("terminal:a"), std::nullopt);
  EXPECT_TRUE(registry.labels().empty());

  ASSERT_TRUE(registry.set_label("terminal:a", "x", false));
  registry.upsert(entry("terminal:b", "x"));  // takes the label away from a
  EXPECT_EQ(label_of("terminal:a"), std::nullopt);
  EXPECT_EQ(registry.resolve_label("x"), "terminal:b");
}

TEST_F(AgentRegistryTest, UnknownTargetsAreNotFound) {
  EXPECT_EQ(registry.ensure_known(" terminal:a").error(),
            (ApiError{"not_found", "agent target ' terminal:a' not found"}));
  EXPECT_EQ(registry.set_label("terminal:z", "x", false).error().code, "not_found");
  EXPECT_EQ(registry.clear_label("terminal:z").error().code, "not_found");
  EXPECT_TRUE(registry.clear_label("terminal:a"));
}

TEST_F(AgentRegistryTest, GroupsResolveKnownMembersInOrder) {
  auto members = registry.validated_member_list({"terminal:b", "terminal:a", "terminal:b"});
  ASSERT_TRUE(members);
  EXPECT_EQ(*members, (std::vector<std::string>{"terminal:b", "terminal:a"}));
  EXPECT_EQ(registry.validated_member_list({"terminal:a", "x"}).error(),
            (ApiError{"not_found", "agent target 'x' not found"}));

  registry.groups()["team"] = {"terminal:a", "chat:c", "terminal:a"};
  registry.groups()["solo"] = {"terminal:b"};
  registry.mark_should_stop("terminal:a");
  registry.remove("terminal:a");
  EXPECT_EQ(registry.resolve_group(" team "), (std::vector<std::string>{"chat:c"}));
  registry.remove("terminal:b");
  EXPECT_EQ(registry.resolve_group("solo"), std::vector<std::string>{});
  EXPECT_TRUE(registry.should_stop().empty());

  registry.groups()["stale"] = {"chat:c", "terminal:gone"};
  EXPECT_EQ(registry.resolve_group("stale").error(), (ApiError{"not_found", "agent target 'terminal:gone' not found"}));
  EXPECT_EQ(registry.resolve_group("nope").error(), (ApiError{"not_found", "agent group 'nope' not found"}));
  EXPECT_EQ(registry.delete_group(" ").error(), (ApiError{"validation_failed", "agent group cannot be empty"}));
  EXPECT_TRUE(registry.delete_group("stale"));
  EXPECT_EQ(registry.delete_group("stale").error().code, "not_found");
}

TEST_F(AgentRegistryTest, RemoveReturnsTheEntryAndDropsItsLabel) {
  ASSERT_TRUE(registry.set_label("chat:c", "helper", false));
  auto removed = registry.remove("chat:c");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->label, "helper");
  EXPECT_TRUE(registry.labels().empty());
  EXPECT_EQ(registry.remove("chat:c"), std::nullopt);
}

TEST_F(AgentRegistryTest, StopMarksOnlyKnownTargets) {
  registry.mark_should_stop("terminal:x");
  registry.mark_should_stop("terminal:a");
  registry.mark_should_stop("terminal:a");
  EXPECT_EQ(registry.should_stop(), (std::set<std::string, std::less<>>{"terminal:a"}));
}

TEST_F(AgentRegistryTest, ListingsAreInBytewiseKeyOrder) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : registry.entries()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"chat:c", "terminal:a", "terminal:b"}));
}

}  // namespace
}  // namespace agent_registry
