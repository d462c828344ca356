#include "duve/keymap/binding.h"

#include <gtest/gtest.h>

#include "test_actions.h"

namespace duve {
namespace {

using test_actions::Copy;
using test_actions::Open;

std::string keystrokes_of(const KeyBinding& binding) {
  std::string out;
  for (const KeybindingKeystroke& k : binding.keystrokes) {
    if (!out.empty()) out += ' ';
    out += unparse(k.modifiers(), k.key());
  }
  return out;
}

TEST(KeyBindingTest, LoadSplitsAtWhiteSpace) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"cmd-k  cmd-s", "cmd-k cmd-s"},
      {"\t cmd-k\u3000cmd-s \n", "cmd-k cmd-s"},
      {"ctrl-K", "ctrl-shift-k"},
      {"", ""},
      {"   ", ""},
  };
  for (auto [text, keystrokes] : cases) {
    auto binding = KeyBinding::load(text, Copy().boxed_clone(), nullptr, false, std::nullopt, DummyKeyboardMapper());
    ASSERT_TRUE(binding.has_value()) << text;
    EXPECT_EQ(keystrokes_of(*binding), keystrokes) << text;
    EXPECT_EQ(binding->meta, std::nullopt);
    EXPECT_TRUE(binding->action->is<Copy>());
  }
}

TEST(KeyBindingTest, LoadFailsAtTheFirstInvalidKeystroke) {
  auto binding = KeyBinding::load("cmd-k bad-key- x-cmd", Copy().boxed_clone(), nullptr, false, std::nullopt,
                                  DummyKeyboardMapper());
  ASSERT_FALSE(binding.has_value());
  EXPECT_EQ(binding.error().keystroke, "bad-key-");
}

TEST(KeyBindingTest, LiteralBindingParsesItsContext) {
  KeyBinding binding("ctrl-c", Open("/x"), "Editor && mode == full");
  ASSERT_NE(binding.context_predicate, nullptr);
  EXPECT_EQ(binding.context_predicate->to_string(), "(Editor && mode == full)");
  EXPECT_EQ(binding.action->as<Open>()->path, "/x");

  KeyBinding copy = binding;
  EXPECT_NE(copy.action.get(), binding.action.get());
  EXPECT_TRUE(copy.action->partial_eq(*binding.action));
  EXPECT_EQ(copy.context_predicate, binding.context_predicate) << "copies share the predicate";
}

TEST(KeyBindingDeathTest, InvalidLiteralsAbort) {
  EXPECT_DEATH(KeyBinding("k-cmd", Copy()), "Invalid keystroke \"k-cmd\"");
  EXPECT_DEATH(KeyBinding("cmd-k", Copy(), "(Editor"), "invalid key binding context \"\\(Editor\": expected a '\\)'");
}

}  // namespace
}  // namespace duve
