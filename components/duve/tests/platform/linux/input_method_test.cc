#include "platform/linux/input_method.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../window/window_fixture.h"
#include "platform/linux/input_method_text.h"

namespace duve::linux_platform {
namespace {

using duve::testing::ScriptedView;
using duve::testing::WindowFixture;

std::u16string to_utf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<uint8_t>(s[i + k])); };
    char32_t c;
    size_t n;
    if (b(0) < 0x80) c = b(0), n = 1;
    else if (b(0) < 0xE0) c = (b(0) & 0x1F) << 6 | (b(1) & 0x3F), n = 2;
    else if (b(0) < 0xF0) c = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F), n = 3;
    else c = (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F), n = 4;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += n;
  }
  return out;
}

std::string to_utf8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A text field counting in UTF-16 units, as text views do: an absent range
// means the marked text, else the selection.
struct Field {
  std::u16string text;
  Utf16Range selection;
  std::optional<Utf16Range> marked;
  std::vector<std::string> calls;

  std::string utf8() const { return to_utf8(text); }
  Utf16Range target(std::optional<Utf16Range> range) const { return range ? *range : marked.value_or(selection); }
  size_t replace(Utf16Range r, std::string_view inserted) {
    std::u16string units = to_utf16(inserted);
    text.replace(r.start, r.end - r.start, units);
    return units.size();
  }

  std::optional<Utf16Selection> selected_text_range(bool, Window&, Context<Field>&) {
    return Utf16Selection{selection, false};
  }
  std::optional<Utf16Range> marked_text_range(Window&, Context<Field>&) { return marked; }
  std::optional<std::string> text_for_range(Utf16Range r, std::optional<Utf16Range>&, Window&, Context<Field>&) {
    return to_utf8(std::u16string_view(text).substr(r.start, r.end - r.start));
  }
  void replace_text_in_range(std::optional<Utf16Range> range, std::string_view inserted, Window&, Context<Field>&) {
    calls.push_back(fmt::format("replace {} '{}'", range ? fmt::format("{}..{}", range->start, range->end) : "-",
                                inserted));
    Utf16Range r = target(range);
    size_t length = replace(r, inserted);
    selection = {r.start + length, r.start + length};
    marked.reset();
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view inserted,
                                      std::optional<Utf16Range> selected, Window&, Context<Field>&) {
    calls.push_back(fmt::format("mark {} '{}' {}",
                                range ? fmt::format("{}..{}", range->start, range->end) : "-", inserted,
                                selected ? fmt::format("{}..{}", selected->start, selected->end) : "-"));
    Utf16Range r = target(range);
    size_t length = replace(r, inserted);
    marked = length ? std::optional(Utf16Range{r.start, r.start + length}) : std::nullopt;
    selection = selected ? Utf16Range{r.start + selected->start, r.start + selected->end}
                         : Utf16Range{r.start + length, r.start + length};
  }
  void unmark_text(Window&, Context<Field>&) {
    calls.push_back("unmark");
    marked.reset();
  }
  std::optional<Bounds<Pixels>> bounds_for_range(Utf16Range r, Bounds<Pixels>, Window&, Context<Field>&) {
    return Bounds<Pixels>{{px(10.0f * r.start), px(5)}, {px(10.0f * (r.end - r.start)), px(20)}};
  }
  std::optional<size_t> character_index_for_point(Point<Pixels>, Window&, Context<Field>&) { return 0; }
};

KeyDownEvent key(std::string_view text) {
  Keystroke k = Keystroke::with_simulated_ime(*Keystroke::parse(text));
  return KeyDownEvent{k, false, false};
}

struct ImeTest : ::testing::Test {
  WindowFixture f;
  Entity<Field> field = f.update([](App& app) { return app.new_entity<Field>([](Context<Field>&) { return Field{}; }); });
  WindowHandle<ScriptedView> window = f.open([](Window&, Context<ScriptedView>&) { return into_any_element(Empty{}); });
  InputMethod ime;
  // Keys the framework saw, and whether bindings take them.
  std::vector<std::string> delivered;
  bool bindings_take_keys = false;
  InputMethod::Deliver deliver = [this](PlatformInput input) -> std::optional<DispatchEventResult> {
    delivered.push_back(std::get<KeyDownEvent>(input).keystroke.key);
    return DispatchEventResult{!bindings_take_keys, false};
  };

  ImeTest() {
    f.update_window(window, [&](Window& w, App& app) {
      ime.set_input_handler(std::make_unique<PlatformInputHandler>(
          w.to_async(app), std::make_unique<ElementInputHandler<Field>>(field, Bounds<Pixels>{})));
    });
  }
  Field state() {
    return f.update([&](App& app) { return app.read_entity(field); });
  }
  void set_text(std::string_view text, size_t caret) {
    f.update([&](App& app) {
      app.update_entity(field, [&](Field& fl, Context<Field>&) {
        fl.text = to_utf16(text);
        fl.selection = {caret, caret};
      });
    });
  }
  // A key the input method let through, with the text it typed, if any.
  bool type_key(std::string_view keystroke, std::optional<std::string_view> text) {
    bool handled = ime.key_down(key(keystroke), deliver);
    if (text) ime.text_input(*text);
    ime.key_up();
    return handled;
  }
};

TEST(InputMethodText, CharacterOffsetsBecomeUtf16Units) {
  struct Case {
    std::string_view text;
    size_t chars;
    size_t units;
  } cases[] = {
      {"", 0, 0},
      {"abc", 2, 2},
      {"日本語", 2, 2},               // three-byte characters, one unit each
      {"a😀b", 2, 3},                 // past the BMP: a surrogate pair
      {"😀😀", 2, 4},
      {"ab", 9, 2},                   // past the end: the whole text
      {"a\xFF" "b", 2, 2},            // a stray byte counts as one character
      {"\xF0\x9F\x98", 1, 1},         // a truncated sequence: one per byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16_offset_of_char(c.text, c.chars), c.units) << c.text;
  }
  EXPECT_EQ(utf8_char_count("a😀日"), 3u);
  EXPECT_EQ(utf8_char_count("\xF0\x9F\x98"), 3u);
  EXPECT_EQ(utf16_length("x😀"), 3u);
}

TEST_F(ImeTest, CompositionMarksTextAndCommitReplacesIt) {
  set_text("ab", 1);
  ime.text_editing({"k", 1, 0});
  ime.text_editing({"かな", 2, 0});
  EXPECT_TRUE(ime.composing());
  EXPECT_EQ(state().utf8(), "aかなb");
  EXPECT_EQ(state().marked, (Utf16Range{1, 3}));
  EXPECT_EQ(state().selection, (Utf16Range{3, 3}));

  // The caret inside the marked text does not decide where the commit goes.
  ime.text_editing({"かな", 0, 1});
  EXPECT_EQ(state().selection, (Utf16Range{1, 2}));
  ime.text_input("仮名");
  ime.text_editing({"", 0, 0});  // the input method's clear after a commit
  EXPECT_FALSE(ime.composing());
  EXPECT_EQ(state().utf8(), "a仮名b");
  EXPECT_EQ(state().selection, (Utf16Range{3, 3}));
  EXPECT_EQ(state().calls, (std::vector<std::string>{"mark - 'k' 1..1", "mark 1..2 'かな' 2..2",
                                                     "mark 1..3 'かな' 0..1", "replace 1..3 '仮名'"}));
}

TEST_F(ImeTest, RangesCountUtf16UnitsPastTheBasicPlane) {
  set_text("😀", 2);
  // Caret after the second character of "🍣a🍣": 3 units in.
  ime.text_editing({"🍣a🍣", 2, 1});
  EXPECT_EQ(state().marked, (Utf16Range{2, 7}));
  EXPECT_EQ(state().selection, (Utf16Range{5, 7}));
  EXPECT_EQ(state().calls.back(), "mark - '🍣a🍣' 3..5");
  // Out-of-range offsets from the input method are clamped to the text.
  ime.text_editing({"🍣", 5, -3});
  EXPECT_EQ(state().calls.back(), "mark 2..7 '🍣' 2..2");
  ime.text_input("🍱");
  EXPECT_EQ(state().utf8(), "😀🍱");
  EXPECT_EQ(state().selection, (Utf16Range{4, 4}));
}

TEST_F(ImeTest, CancelledCompositionRemovesTheMarkedText) {
  set_text("xy", 1);
  ime.text_editing({"にほ", 2, 0});
  ime.text_editing({"", 0, 0});
  EXPECT_EQ(state().utf8(), "xy");
  EXPECT_FALSE(state().marked);
  EXPECT_EQ(state().selection, (Utf16Range{1, 1}));
  // A second clear, with nothing marked, is not passed on.
  size_t calls = state().calls.size();
  ime.text_editing({"", 0, 0});
  EXPECT_EQ(state().calls.size(), calls);
  // Some input methods clear before they commit: the result is the same.
  ime.text_editing({"にほ", 2, 0});
  ime.text_editing({"", 0, 0});
  ime.text_input("日本");
  EXPECT_EQ(state().utf8(), "x日本y");
}

TEST_F(ImeTest, KeysWhileComposingBelongToTheInputMethod) {
  ime.text_editing({"か", 1, 0});
  bindings_take_keys = true;
  // Enter, Escape, Backspace and letters edit the composition, even where a
  // binding exists; Control and Super combinations still reach bindings.
  EXPECT_TRUE(ime.key_down(key("enter"), deliver));
  EXPECT_TRUE(ime.key_down(key("escape"), deliver));
  EXPECT_TRUE(ime.key_down(key("a"), deliver));
  EXPECT_TRUE(ime.key_down(key("backspace"), deliver));
  EXPECT_TRUE(delivered.empty());
  EXPECT_TRUE(ime.key_down(key("ctrl-s"), deliver));
  EXPECT_EQ(delivered, (std::vector<std::string>{"s"}));
  // The commit that ends the composition is typed, whatever key came before.
  ime.text_input("可");
  EXPECT_EQ(state().utf8(), "可");
  EXPECT_FALSE(ime.composing());
  // Afterwards keys reach the framework first again.
  bindings_take_keys = false;
  EXPECT_FALSE(ime.key_down(key("enter"), deliver));
  EXPECT_EQ(delivered.back(), "enter");
}

TEST_F(ImeTest, TypedTextFollowsTheFrameworksAnswerToItsKey) {
  struct Case {
    std::string_view keystroke;
    std::optional<std::string_view> text;  // what the input method reports after the key
    bool taken_by_binding;
    std::string_view document;
  } cases[] = {
      {"a", "a", false, "a"},
      {"j", "j", true, ""},          // a binding took it: its text is not typed
      {"shift-a", "A", false, "A"},
      {"alt-f", "f", false, ""},      // Alt types nothing
      {"ctrl-c", std::nullopt, false, ""},
      {"e", "é", false, "é"},         // the input method's text wins (a dead key before)
  };
  for (const Case& c : cases) {
    set_text("", 0);
    bindings_take_keys = c.taken_by_binding;
    EXPECT_EQ(type_key(c.keystroke, c.text), c.taken_by_binding) << c.keystroke;
    EXPECT_EQ(state().utf8(), c.document) << c.keystroke;
  }
  // Text without a key before it (an input method's commit, a palette) is
  // typed; so is the next text once the key is released.
  set_text("", 0);
  bindings_take_keys = true;
  type_key("j", "j");
  ime.text_input("ü");
  EXPECT_EQ(state().utf8(), "ü");
}

TEST_F(ImeTest, AClickCommitsTheMarkedTextWhereItStands) {
  set_text("ab", 2);
  EXPECT_FALSE(ime.mouse_down());
  ime.text_editing({"한", 1, 0});
  EXPECT_TRUE(ime.mouse_down());
  EXPECT_FALSE(ime.composing());
  EXPECT_EQ(state().utf8(), "ab한");
  EXPECT_EQ(state().calls.back(), "unmark");
}

TEST_F(ImeTest, CandidateWindowFollowsTheMarkedTextElseTheSelection) {
  set_text("abcd", 3);
  EXPECT_EQ(ime.candidate_bounds(), (Bounds<Pixels>{{px(30), px(5)}, {px(0), px(20)}}));
  ime.text_editing({"xy", 2, 0});
  EXPECT_EQ(ime.candidate_bounds(), (Bounds<Pixels>{{px(30), px(5)}, {px(20), px(20)}}));
}

TEST_F(ImeTest, WithoutAHandlerNothingIsComposedAndKeysGoToTheFramework) {
  std::unique_ptr<PlatformInputHandler> taken = ime.take_input_handler();
  ASSERT_TRUE(taken);
  EXPECT_FALSE(ime.has_input_handler());
  ime.text_editing({"か", 1, 0});
  ime.text_input("x");
  EXPECT_FALSE(ime.composing());
  EXPECT_FALSE(ime.mouse_down());
  EXPECT_FALSE(ime.candidate_bounds());
  EXPECT_FALSE(ime.key_down(key("a"), deliver));
  EXPECT_EQ(delivered, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(state().calls.empty());
}

// A target that installs a new handler from inside its own call, as a
// frame drawn during the call would.
struct ReinstallingHandler final : InputHandler {
  std::function<void()> on_replace;
  std::optional<Utf16Selection> selected_text_range(bool, Window&, App&) override { return std::nullopt; }
  std::optional<Utf16Range> marked_text_range(Window&, App&) override { return std::nullopt; }
  std::optional<std::string> text_for_range(Utf16Range, std::optional<Utf16Range>&, Window&, App&) override {
    return std::nullopt;
  }
  void replace_text_in_range(std::optional<Utf16Range>, std::string_view, Window&, App&) override {
    if (on_replace) on_replace();
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range>, std::string_view, std::optional<Utf16Range>,
                                      Window&, App&) override {}
  void unmark_text(Window&, App&) override {}
  std::optional<Bounds<Pixels>> bounds_for_range(Utf16Range, Window&, App&) override { return std::nullopt; }
  std::optional<size_t> character_index_for_point(Point<Pixels>, Window&, App&) override { return std::nullopt; }
};

TEST_F(ImeTest, AHandlerInstalledDuringACallLosesToTheOneInUse) {
  auto first = std::make_unique<ReinstallingHandler>();
  InputHandler* in_use = first.get();
  AsyncWindowContext cx = f.update_window(window, [](Window& w, App& app) { return w.to_async(app); });
  first->on_replace = [&] {
    // The call has the handler: the window has none meanwhile.
    EXPECT_FALSE(ime.has_input_handler());
    ime.set_input_handler(std::make_unique<PlatformInputHandler>(cx, std::make_unique<ReinstallingHandler>()));
  };
  ime.set_input_handler(std::make_unique<PlatformInputHandler>(cx, std::move(first)));
  ime.text_input("x");
  std::unique_ptr<PlatformInputHandler> kept = ime.take_input_handler();
  ASSERT_TRUE(kept);
  EXPECT_EQ(&kept->handler(), in_use);
}

}  // namespace
}  // namespace duve::linux_platform
