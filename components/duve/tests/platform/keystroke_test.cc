#include "duve/platform/keystroke.h"

#include <gtest/gtest.h>

namespace duve {
namespace {

constexpr KeyModifiers kNone{};

KeyModifiers mods(std::string_view flags) {
  // c = control, a = alt, s = shift, p = platform, f = function
  KeyModifiers m;
  for (char c : flags) {
    if (c == 'c') m.control = true;
    if (c == 'a') m.alt = true;
    if (c == 's') m.shift = true;
    if (c == 'p') m.platform = true;
    if (c == 'f') m.function = true;
  }
  return m;
}

Keystroke parsed(std::string_view text) {
  auto keystroke = Keystroke::parse(text);
  EXPECT_TRUE(keystroke.has_value()) << text;
  return keystroke.value_or(Keystroke{});
}

Keystroke typed(std::string_view text, std::optional<std::string> key_char) {
  Keystroke keystroke = parsed(text);
  keystroke.key_char = std::move(key_char);
  return keystroke;
}

struct ParseCase {
  std::string_view text;
  std::string_view modifiers;
  std::string_view key;
  std::optional<std::string_view> key_char = std::nullopt;
};

TEST(KeystrokeTest, ParsesTheGrammar) {
  const ParseCase cases[] = {
      {"cmd-shift-k", "ps", "k"},
      {"CMD-Shift-K", "ps", "k"},
      {"cmd-K", "ps", "k"},
      {"ctrl-Enter", "c", "enter"},
      {"cmd--", "p", "-"},
      {"-", "", "-"},
      {"alt-e->é", "a", "e", "é"},
      {"A->a", "", "A", "a"},
      {"shift", "", "shift"},
      {"cmd-alt", "p", "alt"},
      {"ctrl-shift", "c", "shift"},
      {"cmd", "", "platform"},
      {"fn", "", "function"},
      {"super-a", "p", "a"},
      {"win-a", "p", "a"},
      {"secondary-a", "p", "a"},
      {"Ctrl-Alt-Shift-Fn-Cmd-f5", "casfp", "f5"},
      {"fn-f5", "f", "f5"},
      {"a", "", "a"},
      {"A", "s", "a"},
      {"[", "", "["},
      {"PageDown", "", "pagedown"},
      {"ctrl-é", "c", "é"},
  };
  for (const ParseCase& c : cases) {
    auto keystroke = Keystroke::parse(c.text);
    ASSERT_TRUE(keystroke.has_value()) << c.text;
    EXPECT_EQ(keystroke->modifiers, mods(c.modifiers)) << c.text;
    EXPECT_EQ(keystroke->key, c.key) << c.text;
    EXPECT_EQ(keystroke->key_char, c.key_char ? std::optional<std::string>(*c.key_char) : std::nullopt) << c.text;
  }
}

TEST(KeystrokeTest, RejectsMalformedText) {
  for (std::string_view text : {"a--b", "k-cmd", "a-b", "ctrl-a-shift", "", "ctrl-", "a->"}) {
    auto keystroke = Keystroke::parse(text);
    ASSERT_FALSE(keystroke.has_value()) << text;
    EXPECT_EQ(keystroke.error().keystroke, text);
  }
  EXPECT_EQ(Keystroke::parse("k-cmd").error().to_string(),
            "Invalid keystroke \"k-cmd\". Expected a sequence of modifiers (`ctrl`, `alt`, `shift`, `fn`, `cmd`, "
            "`super`, or `win`) followed by a key, separated by `-`.");
}

TEST(KeystrokeTest, UnparseWritesModifiersInFixedOrder) {
  EXPECT_EQ(unparse(mods("casfp"), "x"), "fn-ctrl-alt-cmd-shift-x");
  EXPECT_EQ(unparse(kNone, "enter"), "enter");
  for (std::string_view text : {"fn-ctrl-alt-cmd-shift-x", "cmd-k", "ctrl-[", "alt-f5", "cmd--"}) {
    Keystroke keystroke = parsed(text);
    Keystroke again = parsed(unparse(keystroke.modifiers, keystroke.key));
    EXPECT_EQ(again, keystroke) << text;
  }
}

TEST(KeystrokeTest, DisplayForm) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"cmd-shift-k", "\u2318\u21E7K"},
      {"ctrl-alt-up", "^\u2325\u2191"},
      {"fn-f5", "f5"},
      {"cmd", "\u2318"},
      {"ctrl-shift", "^\u21E7"},
      {"escape", "\u238B"},
      {"backspace", "\u232B"},
      {"tab", "\u21E5"},
      {"ctrl-[", "^["},
      {"pagedown", "pagedown"},
  };
  for (auto [text, display] : cases) EXPECT_EQ(parsed(text).to_display_string(), display) << text;
  EXPECT_EQ(fmt::format("{}", parsed("alt-left")), "\u2325\u2190");
}

TEST(KeystrokeTest, PrintableKeys) {
  for (std::string_view key : {"f1", "f12", "f35", "backspace", "delete", "left", "right", "up", "down", "pageup",
                               "pagedown", "insert", "home", "end", "back", "forward", "escape"}) {
    EXPECT_FALSE(is_printable_key(key)) << key;
  }
  for (std::string_view key : {"f36", "f0", "f", "tab", "enter", "space", "a", "1", "é", "fn"}) {
    EXPECT_TRUE(is_printable_key(key)) << key;
  }
}

TEST(KeystrokeTest, ShiftedSymbols) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"`", "~"},  {"1", "!"}, {"2", "@"},  {"0", ")"}, {"-", "_"},          {"=", "+"},          {"[", "{"},
      {"\\", "|"}, {";", ":"}, {"'", "\""}, {"/", "?"}, {"a", std::nullopt}, {"!", std::nullopt}, {"f1", std::nullopt},
  };
  for (auto [base, shifted] : cases) EXPECT_EQ(shifted_symbol_for_base_key(base), shifted) << base;
}

struct MatchCase {
  Keystroke typed;
  std::string_view binding;
  bool matches;
};

TEST(KeystrokeTest, ShouldMatch) {
  const MatchCase cases[] = {
      {typed("cmd-a", std::nullopt), "cmd-a", true},
      {typed("a", "a"), "a", true},
      {typed("a", "a"), "shift-a", false},
      {typed("alt-e", "é"), "é", true},
      {typed("cmd-alt-e", "é"), "é", false},
      {typed("ctrl-alt-e", "é"), "ctrl-é", true},
      {typed("alt-e", "é"), "alt-é", false},
      {typed("shift-/", "?"), "?", true},
      {typed("shift-1", "!"), "!", true},
      {typed("ctrl-shift-1", std::nullopt), "ctrl-!", true},
      {typed("ctrl-shift-1", std::nullopt), "!", false},
      {typed("!", "!"), "shift-1", true},
      {typed("shift-!", "!"), "shift-1", true},
      {typed("cmd-!", std::nullopt), "shift-1", false},
      {typed("shift-a", "A"), "A", true},
      {typed("shift-a", "A"), "a", false},
      {typed("cmd-k", std::nullopt), "cmd-shift-k", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(Keystroke::should_match(c.typed, parsed(c.binding)), c.matches)
        << unparse(c.typed.modifiers, c.typed.key) << " typing " << c.typed.key_char.value_or("-") << " vs "
        << c.binding;
  }
}

TEST(KeystrokeTest, SimulatedInputMethodText) {
  const std::pair<Keystroke, std::optional<std::string>> cases[] = {
      {parsed("shift-a"), "A"},        {parsed("a"), "a"},
      {parsed("shift-1"), "1"},        {parsed("shift-é"), "É"},
      {parsed("cmd-a"), std::nullopt}, {parsed("ctrl-a"), std::nullopt},
      {parsed("alt-a"), std::nullopt}, {parsed("fn-a"), std::nullopt},
      {parsed("left"), std::nullopt},  {parsed("f5"), std::nullopt},
      {parsed("shift-tab"), "\t"},     {parsed("space"), " "},
      {parsed("enter"), "\n"},         {typed("a", "å"), "å"},
  };
  for (const auto& [keystroke, key_char] : cases) {
    EXPECT_EQ(Keystroke::with_simulated_ime(keystroke).key_char, key_char) << keystroke.key;
  }
}

}  // namespace
}  // namespace duve
