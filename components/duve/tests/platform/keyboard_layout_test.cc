#include "duve/keyboard_layout.h"

#include <gtest/gtest.h>

namespace duve {
namespace {

Keystroke key(std::string text) {
  auto parsed = Keystroke::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return *parsed;
}

TEST(LayoutKeyboardMapper, MapsOnlyWhenAskedAndListed) {
  LayoutKeyboardMapper german("de");
  Keystroke bracket = key("cmd-[");
  bracket.key_char = "x";
  KeybindingKeystroke mapped = german.map_key_equivalent(bracket, true);
  EXPECT_EQ(mapped.key(), "\u00F6");
  EXPECT_EQ(mapped.keystroke.key_char, "x");
  EXPECT_EQ(mapped.modifiers(), (KeyModifiers{.platform = true}));
  EXPECT_EQ(german.map_key_equivalent(bracket, false).keystroke, bracket);

  // Names, several-character keys and unlisted characters pass unchanged.
  for (const char* text : {"f5", "enter", "\u00E9", "a"}) {
    Keystroke k = key(text);
    EXPECT_EQ(german.map_key_equivalent(k, true).keystroke, k) << text;
  }
}

TEST(LayoutKeyboardMapper, Tables) {
  ASSERT_NE(LayoutKeyboardMapper("de").get_key_equivalents(), nullptr);
  EXPECT_EQ(LayoutKeyboardMapper("de").get_key_equivalents()->size(), 23u);
  EXPECT_EQ(LayoutKeyboardMapper("at(nodeadkeys)").get_key_equivalents()->size(), 23u);
  EXPECT_EQ(LayoutKeyboardMapper("mt").get_key_equivalents()->size(), 7u);

  LayoutKeyboardMapper hawaiian_mapper("us(haw)");
  const KeyEquivalents* hawaiian = hawaiian_mapper.get_key_equivalents();
  ASSERT_NE(hawaiian, nullptr);
  EXPECT_EQ(*hawaiian, (KeyEquivalents{{U'\'', U'\u02BB'}}));
  LayoutKeyboardMapper british_mapper("gb");
  const KeyEquivalents* british = british_mapper.get_key_equivalents();
  ASSERT_NE(british, nullptr);
  EXPECT_EQ(*british, (KeyEquivalents{{U'#', U'\u00A3'}}));
  EXPECT_EQ(LayoutKeyboardMapper("us(intl)").map_key_equivalent(key("~"), true).key(), "\u02DC");

  // Unlisted layouts, and ids that differ only in case, have no table.
  for (const char* id : {"us", "ru", "DE", "de(neo)", ""}) {
    LayoutKeyboardMapper mapper(id);
    EXPECT_EQ(mapper.get_key_equivalents(), nullptr) << id;
    EXPECT_EQ(mapper.map_key_equivalent(key("["), true).key(), "[") << id;
  }
}

TEST(KeyboardLayoutTracker, RebuildsTheMapperBeforeTheCallback) {
  KeyboardLayoutTracker tracker({"us", "English (US)"});
  std::shared_ptr<PlatformKeyboardMapper> before = tracker.mapper();
  EXPECT_EQ(before->get_key_equivalents(), nullptr);
  EXPECT_EQ(tracker.mapper(), before);  // shared, not copied

  int calls = 0;
  const KeyEquivalents* seen = nullptr;
  tracker.on_change([&] {
    ++calls;
    seen = tracker.mapper()->get_key_equivalents();
    EXPECT_EQ(tracker.layout().id, "de");
  });
  tracker.layout_changed({"de", "German"});
  EXPECT_EQ(calls, 1);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->at(U'['), U'\u00F6');
  EXPECT_EQ(before->get_key_equivalents(), nullptr);  // the old handle keeps its table
  EXPECT_EQ(tracker.layout().name, "German");

  tracker.layout_changed({"de", "German"});
  EXPECT_EQ(calls, 2);
}

TEST(KeyboardLayoutTracker, CallbackRegisteredWhileRunningReplacesIt) {
  KeyboardLayoutTracker tracker({"us", "English (US)"});
  int first = 0, second = 0;
  tracker.on_change([&] {
    ++first;
    tracker.on_change([&] { ++second; });
  });
  tracker.layout_changed({"de", "German"});
  tracker.layout_changed({"us", "English (US)"});
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(KeyboardLayoutTracker, WithoutCallbackOnlyTheMapperChanges) {
  KeyboardLayoutTracker tracker({"us", "English (US)"});
  tracker.layout_changed({"gb", "English (UK)"});
  ASSERT_NE(tracker.mapper()->get_key_equivalents(), nullptr);
  EXPECT_EQ(tracker.mapper()->map_key_equivalent(key("#"), true).key(), "\u00A3");
}

}  // namespace
}  // namespace duve
