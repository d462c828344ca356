#include "duve/keymap.h"

#include <gtest/gtest.h>

#include "test_actions.h"

namespace duve {
namespace {

using test_actions::Copy;
using test_actions::Open;
using test_actions::Paste;

std::vector<size_t> as_vector(std::span<const size_t> positions) { return {positions.begin(), positions.end()}; }

KeyBinding user_binding(KeyBinding binding) {
  binding.meta = 0;
  return binding;
}

std::vector<std::string> predicates_of(const std::vector<const KeyBinding*>& bindings) {
  std::vector<std::string> out;
  for (const KeyBinding* binding : bindings) {
    out.push_back(binding->context_predicate ? binding->context_predicate->to_string() : "-");
  }
  return out;
}

TEST(KeymapTest, AddingKeepsOrderAndIndexesByActionType) {
  Keymap keymap;
  keymap.add_bindings({KeyBinding("cmd-c", Copy()), KeyBinding("cmd-v", Paste()), KeyBinding("cmd-k", NoAction()),
                       KeyBinding("ctrl-c", Copy())});
  EXPECT_EQ(keymap.version(), 1u);
  EXPECT_EQ(keymap.bindings().size(), 4u);
  EXPECT_EQ(as_vector(keymap.positions_for_action_type(Copy::action_type_id())), (std::vector<size_t>{0, 3}));
  EXPECT_EQ(as_vector(keymap.no_action_positions()), (std::vector<size_t>{2}));
  EXPECT_TRUE(keymap.positions_for_action_type(NoAction::action_type_id()).empty());
}

TEST(KeymapTest, RemovingByMetaKeepsCodeBindingsAndRebuildsIndexes) {
  Keymap keymap;
  keymap.add_bindings({KeyBinding("cmd-c", Copy())});
  keymap.add_bindings({user_binding(KeyBinding("ctrl-c", Copy())), user_binding(KeyBinding("cmd-k", NoAction())),
                       KeyBinding("cmd-v", Paste())});
  auto tagged = KeyBinding("alt-c", Copy());
  tagged.meta = 7;
  keymap.add_bindings({std::move(tagged)});
  ASSERT_EQ(keymap.version(), 3u);

  keymap.remove_bindings_by_meta(0);
  EXPECT_EQ(keymap.version(), 4u);
  ASSERT_EQ(keymap.bindings().size(), 3u);
  EXPECT_TRUE(keymap.bindings()[0].action->is<Copy>());
  EXPECT_TRUE(keymap.bindings()[1].action->is<Paste>());
  EXPECT_EQ(keymap.bindings()[2].meta, 7u);
  EXPECT_EQ(as_vector(keymap.positions_for_action_type(Copy::action_type_id())), (std::vector<size_t>{0, 2}));
  EXPECT_TRUE(keymap.no_action_positions().empty());

  keymap.remove_bindings_by_meta(0);
  EXPECT_EQ(keymap.version(), 5u) << "raised even when nothing was removed";
}

TEST(KeymapTest, BindingsForActionCompareData) {
  Keymap keymap;
  keymap.add_bindings(
      {KeyBinding("cmd-o", Open("/a")), KeyBinding("cmd-p", Open("/b")), KeyBinding("ctrl-o", Open("/a"))});
  auto bindings = keymap.bindings_for_action(Open("/a"));
  ASSERT_EQ(bindings.size(), 2u);
  EXPECT_EQ(bindings[0], &keymap.bindings()[0]);
  EXPECT_EQ(bindings[1], &keymap.bindings()[2]);
}

struct ShadowCase {
  std::string_view name;
  std::optional<std::string_view> binding_context;
  std::optional<std::string_view> unbinding_context;
  std::string_view unbinding_keys;
  bool visible;
};

TEST(KeymapTest, LaterNoActionShadowsBindingsItsContextCovers) {
  const ShadowCase cases[] = {
      {"no context covers a binding without context", std::nullopt, std::nullopt, "cmd-k", false},
      {"no context covers any context", "Input", std::nullopt, "cmd-k", false},
      {"same context", "Input", "Input", "cmd-k", false},
      {"context contained in a conjunction", "Input && x", "Input", "cmd-k", false},
      {"context contained in a child", "Pane > Input", "Input", "cmd-k", false},
      {"a context never covers a binding without one", std::nullopt, "Input", "cmd-k", true},
      {"other context", "Editor", "Input", "cmd-k", true},
      {"other keystrokes", std::nullopt, std::nullopt, "cmd-j", true},
      {"longer keystrokes", std::nullopt, std::nullopt, "cmd-k cmd-k", true},
  };
  for (const ShadowCase& c : cases) {
    Keymap keymap;
    keymap.add_bindings({KeyBinding("cmd-k", Copy(), c.binding_context),
                         KeyBinding(c.unbinding_keys, NoAction(), c.unbinding_context)});
    EXPECT_EQ(keymap.bindings_for_action(Copy()).size(), c.visible ? 1u : 0u) << c.name;
  }
}

TEST(KeymapTest, EarlierNoActionShadowsNothing) {
  Keymap keymap;
  keymap.add_bindings(
      {KeyBinding("cmd-k", NoAction()), KeyBinding("cmd-k", Copy(), "Editor"), KeyBinding("cmd-k", Copy())});
  EXPECT_EQ(predicates_of(keymap.bindings_for_action(Copy())), (std::vector<std::string>{"Editor", "-"}));
}

TEST(SharedKeymapDeathTest, WritingWhileBorrowedAborts) {
  auto keymap = SharedKeymap::create();
  EXPECT_DEATH(
      {
        auto reader = keymap->read();
        auto writer = keymap->write();
      },
      "keymap already borrowed");
  EXPECT_DEATH(
      {
        auto writer = keymap->write();
        auto reader = keymap->read();
      },
      "keymap already mutably borrowed");
  {
    auto first = keymap->read();
    auto second = keymap->read();
    EXPECT_TRUE(second->bindings().empty());
  }
  keymap->write()->add_bindings({KeyBinding("cmd-c", Copy())});
  EXPECT_EQ(keymap->read()->version(), 1u);
}

}  // namespace
}  // namespace duve
