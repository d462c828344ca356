// The built-in prompt's texts: what is painted, and where.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "duve/window/prompts.h"
#include "window/window_fixture.h"

namespace duve::testing {
namespace {

// The window's rem is 16 px; the default text style's line height is
// 1.618034 times the font size. Layout rounds edges to whole pixels.
constexpr float kRem = 16;
constexpr float kLine = 16 * 1.618034f;
constexpr float kSmallLine = 14 * 1.618034f;
constexpr float kRounding = 1.0f;

Bounds<float> plain(const Bounds<ScaledPixels>& b) {
  return {{b.origin.x.value, b.origin.y.value}, {b.size.width.value, b.size.height.value}};
}

bool inside(const Bounds<float>& inner, const Bounds<float>& outer) {
  return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
         inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + 0.01f &&
         inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + 0.01f;
}

struct FallbackPromptFixture : WindowFixture {
  WindowHandle<ScriptedView> handle =
      open([](Window&, Context<ScriptedView>&) { return into_any_element(TestBox(full())); });
  TestWindow& window = test_window(handle);

  // Shows the prompt and draws it.
  const Scene& show(const std::string& message, std::optional<std::string> detail, std::vector<std::string> labels) {
    std::vector<PromptButton> answers;
    for (const std::string& label : labels) answers.push_back(PromptButton::from_text(label));
    receivers.push_back(update_window(handle, [&](Window& w, App& app) {
      std::optional<std::string_view> d;
      if (detail) d = *detail;
      return w.prompt(PromptLevel::Info, message, d, answers, app);
    }));
    window.request_frame();
    return window.last_scene();
  }
  Bounds<float> box() { return plain(window.last_scene().primitives<Quad>()[1].bounds); }
  Bounds<float> button(size_t i) { return plain(window.last_scene().primitives<Quad>()[2 + i].bounds); }
  // The glyphs drawn at a font size (the fake's glyphs are as tall as it).
  std::vector<Bounds<float>> glyphs(float font_size) {
    std::vector<Bounds<float>> out;
    for (const MonochromeSprite& s : window.last_scene().primitives<MonochromeSprite>()) {
      if (s.bounds.size.height.value == font_size) out.push_back(plain(s.bounds));
    }
    return out;
  }

  std::vector<scheduler::OneshotReceiver<size_t>> receivers;
};

TEST(FallbackPrompt, PaintsTheMessageTheDetailAndEveryLabelInTheWindowsTextColour) {
  FallbackPromptFixture f;
  const Scene& scene = f.show("Replace the file?", "It exists.", {"Replace", "cancel"});
  ASSERT_EQ(scene.primitives<Quad>().size(), 4u);  // backdrop, box, two buttons

  std::vector<std::string> shaped;
  for (const auto& request : f.platform->text->layout_requests()) shaped.push_back(request.text);
  for (const char* text : {"Replace the file?", "It exists.", "Replace", "Cancel"}) {
    EXPECT_NE(std::find(shaped.begin(), shaped.end(), text), shaped.end()) << text;
  }
  // One glyph per character: the message at the window's 1 rem, the rest
  // at 0.875 rem.
  std::vector<Bounds<float>> message = f.glyphs(kRem);
  std::vector<Bounds<float>> small = f.glyphs(0.875f * kRem);
  ASSERT_EQ(message.size(), 17u);
  ASSERT_EQ(small.size(), 10u + 7u + 6u);
  Hsla colour = f.update_window(f.handle, [](Window& w, App&) { return w.text_style().color; });
  for (const MonochromeSprite& s : scene.primitives<MonochromeSprite>()) EXPECT_EQ(s.color, colour);

  // The message above the detail above the buttons; each label inside its
  // button.
  float message_bottom = 0;
  for (const auto& g : message) message_bottom = std::max(message_bottom, g.origin.y + g.size.height);
  size_t detail = 0;
  size_t in_button[2] = {0, 0};
  for (const auto& g : small) {
    if (g.origin.y + g.size.height <= f.button(0).origin.y) {
      EXPECT_GE(g.origin.y, message_bottom);
      ++detail;
    }
    for (size_t i = 0; i < 2; ++i) in_button[i] += inside(g, f.button(i)) ? 1 : 0;
  }
  EXPECT_EQ(detail, 10u);
  EXPECT_EQ(in_button[0], 7u);
  EXPECT_EQ(in_button[1], 6u);
  for (const auto& g : message) EXPECT_TRUE(inside(g, f.box()));
}

TEST(FallbackPrompt, RowsTakeTheHeightOfTheirShapedText) {
  struct Case {
    const char* name;
    std::optional<std::string> detail;
    // From the box's top to the first button's.
    float first_button;
  } cases[] = {
      // Padding, the message row, the button's top margin.
      {"no detail: the message row directly above the buttons", std::nullopt, 12 + kLine + 4},
      {"a detail row with its bottom margin between", "It exists.", 12 + kLine + kSmallLine + 8 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FallbackPromptFixture f;
    f.show("Replace the file?", c.detail, {"Ok"});
    EXPECT_NEAR(f.button(0).origin.y - f.box().origin.y, c.first_button, kRounding);
    // A button is as tall as its label's line and its border.
    EXPECT_NEAR(f.button(0).size.height, kSmallLine + 2, kRounding);
    EXPECT_NEAR(f.box().size.height, c.first_button + kSmallLine + 2 + 12, kRounding);
    EXPECT_EQ(f.box().size.width, 18 * kRem);
  }
}

TEST(FallbackPrompt, ALongMessageWrapsInsideTheBoxAndGrowsIt) {
  FallbackPromptFixture short_prompt;
  short_prompt.show("Replace the file?", std::nullopt, {"Ok"});
  FallbackPromptFixture f;
  // Eighteen five-character words: six fit in the 264 px between the
  // paddings, so three rows.
  std::string message;
  for (int i = 0; i < 18; ++i) message += "aaaa ";
  message.pop_back();
  f.show(message, std::nullopt, {"Ok"});
  EXPECT_NEAR(f.box().size.height - short_prompt.box().size.height, 2 * kLine, kRounding);
  EXPECT_EQ(f.box().size.width, 18 * kRem);
  std::vector<Bounds<float>> glyphs = f.glyphs(kRem);
  ASSERT_EQ(glyphs.size(), message.size());
  Bounds<float> content{{f.box().origin.x + 12, f.box().origin.y + 12}, {264, 3 * kLine + kRounding}};
  for (const auto& g : glyphs) EXPECT_TRUE(inside(g, content));
}

TEST(FallbackPrompt, AWordTooLongToWrapIsCutAtTheBoxsPadding) {
  FallbackPromptFixture f;
  std::string word(40, 'a');  // 320 px
  f.show(word, std::nullopt, {"Ok"});
  EXPECT_EQ(f.box().size.width, 18 * kRem);
  float content_right = f.box().origin.x + f.box().size.width - 12;
  size_t message_glyphs = 0;
  for (const MonochromeSprite& s : f.window.last_scene().primitives<MonochromeSprite>()) {
    if (s.bounds.size.height.value != kRem) continue;
    ++message_glyphs;
    const auto& mask = s.content_mask.bounds;
    EXPECT_LE(mask.origin.x.value + mask.size.width.value, content_right + 0.01f);
  }
  EXPECT_GT(message_glyphs, 0u);
}

}  // namespace
}  // namespace duve::testing
