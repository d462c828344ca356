#include "duve/action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "duve/action_registry.h"
#include "test_actions.h"

namespace duve {
namespace {

using test_actions::Copy;
using test_actions::Open;
using test_actions::Paste;
using test_actions::Rename;

class ActionRegistryTest : public ::testing::Test {
 protected:
  ActionRegistry registry;
};

TEST_F(ActionRegistryTest, HoldsEveryStaticRegistration) {
  // NoAction is registered inside the static library, the test types in a
  // translation unit of their own; both must reach the registry.
  auto names = registry.all_action_names();
  for (std::string_view name : {"zoz::NoAction", "test::Copy", "test::Paste", "test::Save", "test::SaveAll",
                                "test::Close", "test::Rename", "test::OldRename", "test::Open"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  EXPECT_EQ(registry.name_for_type(NoAction::action_type_id()), "zoz::NoAction");
  EXPECT_EQ(registry.name_for_type(Copy::action_type_id()), "test::Copy");
}

TEST_F(ActionRegistryTest, BuildsNoActionWithOrWithoutData) {
  for (std::optional<util::Json> data : {std::optional<util::Json>(), std::optional<util::Json>(util::Json{{"x", 1}}),
                                         std::optional<util::Json>(util::Json(42))}) {
    auto action = registry.build_action("zoz::NoAction", data);
    ASSERT_TRUE(action.has_value());
    EXPECT_TRUE((*action)->is<NoAction>());
    EXPECT_EQ((*action)->name(), "zoz::NoAction");
  }
}

TEST_F(ActionRegistryTest, UnknownNameIsNotFound) {
  auto action = registry.build_action("x::Y");
  ASSERT_FALSE(action.has_value());
  EXPECT_EQ(action.error(), ActionBuildError::not_found("x::Y"));
  EXPECT_EQ(action.error().to_string(), "Didn't find an action named \"x::Y\"");
  EXPECT_EQ(action.error().to_error().chain().size(), 1u);
}

TEST_F(ActionRegistryTest, DeprecatedAliasBuildsTheAliasedType) {
  auto action = registry.build_action("test::OldRename");
  ASSERT_TRUE(action.has_value());
  EXPECT_TRUE((*action)->is<Rename>());
  EXPECT_EQ((*action)->name(), "test::Rename");
  EXPECT_EQ(registry.deprecated_aliases().at("test::OldRename"), "test::Rename");
  EXPECT_EQ(registry.deprecation_messages().at("test::Rename"), "use test::Rename");
  // The alias comes right before its type's name.
  auto names = registry.all_action_names();
  auto alias = std::find(names.begin(), names.end(), "test::OldRename");
  ASSERT_NE(alias, names.end());
  ASSERT_NE(alias + 1, names.end());
  EXPECT_EQ(*(alias + 1), "test::Rename");
}

TEST_F(ActionRegistryTest, DataActionCannotBeBuiltFromJson) {
  auto action = registry.build_action("test::Open", util::Json{{"path", "/x"}});
  ASSERT_FALSE(action.has_value());
  EXPECT_EQ(action.error().kind, ActionBuildError::Kind::BuildError);
  EXPECT_EQ(action.error().to_string(),
            "Error while building action \"test::Open\": test::Open cannot be built from JSON");
}

TEST_F(ActionRegistryTest, BuildErrorReportsTheInnerCausesOnly) {
  util::Error inner("bad field");
  inner.context("parsing data");
  auto error = ActionBuildError::build_error("x::Y", inner);
  EXPECT_EQ(error.to_string(), "Error while building action \"x::Y\": parsing data");
  auto as_error = error.to_error();
  ASSERT_EQ(as_error.chain().size(), 2u);
  EXPECT_EQ(as_error.chain()[0], "Error while building action \"x::Y\": parsing data");
  EXPECT_EQ(as_error.chain()[1], "bad field");
}

TEST_F(ActionRegistryTest, DocumentationOfNoAction) {
  EXPECT_EQ(registry.documentation().at("zoz::NoAction"),
            "Action with special handling which unbinds the keybinding this is associated with,\n"
            "if it is the highest precedence match.");
  EXPECT_EQ(registry.documentation().at("test::Copy"), "Copies the selection.");
  EXPECT_FALSE(registry.documentation().contains("test::Paste"));
  EXPECT_EQ(registry.action_json_schema("test::Copy"), std::nullopt);
}

TEST_F(ActionRegistryTest, BuildActionForType) {
  auto copy = registry.build_action_for_type(Copy::action_type_id());
  ASSERT_TRUE(copy.has_value());
  EXPECT_TRUE((*copy)->is<Copy>());

  auto open = registry.build_action_for_type(Open::action_type_id());
  ASSERT_FALSE(open.has_value());
  EXPECT_EQ(open.error().message(), "Error while building action \"test::Open\": test::Open cannot be built from JSON");

  ActionRegistry empty{std::span<const ActionTypeRecord* const>()};
  auto missing = empty.build_action_for_type(Copy::action_type_id());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "no action type registered for ActionTypeId(test::Copy)");
}

TEST(ActionTest, PartialEqComparesTypeAndData) {
  EXPECT_TRUE(NoAction().partial_eq(NoAction()));
  EXPECT_FALSE(NoAction().partial_eq(Copy()));
  EXPECT_FALSE(Copy().partial_eq(NoAction()));
  EXPECT_TRUE(Open("/a").partial_eq(Open("/a")));
  EXPECT_FALSE(Open("/a").partial_eq(Open("/b")));
  EXPECT_FALSE(Open("/a").partial_eq(Copy()));

  BoxedAction clone = Open("/a").boxed_clone();
  EXPECT_TRUE(clone->partial_eq(Open("/a")));
  ASSERT_NE(clone->as<Open>(), nullptr);
  EXPECT_EQ(clone->as<Open>()->path, "/a");
  EXPECT_EQ(clone->as<Copy>(), nullptr);
}

TEST(ActionTest, TypeIdentitiesOrderByName) {
  EXPECT_LT(Copy::action_type_id(), Paste::action_type_id());
  EXPECT_LT(Paste::action_type_id(), NoAction::action_type_id());
  EXPECT_EQ(Copy().type_id(), Copy::action_type_id());
  EXPECT_NE(Copy::action_type_id(), Paste::action_type_id());
}

util::Result<BoxedAction> never_built(const util::Json&) { return util::fail("unused"); }

TEST(ActionRegistryDeathTest, DuplicateNameAborts) {
  static constexpr ActionTypeRecord first{.name = "dup::Name", .build = never_built};
  static constexpr ActionTypeRecord second{.name = "dup::Name", .build = never_built};
  std::array<const ActionTypeRecord*, 2> records{&first, &second};
  EXPECT_DEATH(ActionRegistry{records}, "Action with name `dup::Name` is already registered");
}

TEST(ActionRegistryDeathTest, AliasClashAborts) {
  static constexpr std::string_view aliases[] = {"dup::Taken"};
  static constexpr ActionTypeRecord taken{.name = "dup::Taken", .build = never_built};
  static constexpr ActionTypeRecord aliasing{.name = "dup::New", .build = never_built, .deprecated_aliases = aliases};
  std::array<const ActionTypeRecord*, 2> records{&taken, &aliasing};
  EXPECT_DEATH(ActionRegistry{records},
               "Action with name `dup::Taken` is already registered; `dup::Taken` is declared as a deprecated alias "
               "of action `dup::New`");
}

}  // namespace
}  // namespace duve
