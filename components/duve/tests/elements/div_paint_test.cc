#include <gtest/gtest.h>

#include <algorithm>

#include "elements/element_fixture.h"

namespace duve::testing {
namespace {

ScaledPixels s(float v) { return scaled_px(v); }

TEST(DivPaint, ShadowBackgroundContentBorderInOrderUnderTheOverflowMaskAndOpacity) {
  ElementFixture f;
  Hsla border = color(0.6f);
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(div()
                                .child(box_at(200, 0, 100, 40).rounded(px(30)).bg(color(0.9f)))
                                .child(box_at(10, 10, 100, 40)
                                .shadow({BoxShadow{Hsla{0, 0, 0, 1}, {px(0), px(2)}, px(4), px(0)}})
                                .bg(color(0.0f))
                                .rounded(px(10))
                                .border(px(2))
                                .border_color(border)
                                .overflow_hidden()
                                .opacity(0.5f)
                                .child(div().w(px(300)).h(px(300)).bg(color(0.3f)).opacity(0.5f))));
  });

  const auto& shadows = f.scene().primitives<Shadow>();
  ASSERT_EQ(shadows.size(), 1u);
  std::vector<Quad> box = f.quads_at(rect(10, 10, 100, 40));
  // The background, then the four border strips.
  ASSERT_EQ(box.size(), 5u);
  const Quad& background = box[0];
  EXPECT_EQ(background.background.solid.h, 0.0f);
  EXPECT_EQ(background.background.solid.a, 0.5f);
  EXPECT_EQ(background.border_color.a, 0.0f);
  EXPECT_EQ(background.corner_radii.top_left, s(10));
  // Radii are clamped to half the shorter side.
  std::vector<Quad> rounded = f.quads_at(rect(200, 0, 100, 40));
  ASSERT_EQ(rounded.size(), 1u);
  EXPECT_EQ(rounded[0].corner_radii.top_left, s(20));
  EXPECT_EQ(rounded[0].corner_radii.bottom_right, s(20));

  // Laid out inside the border.
  std::vector<Quad> content = f.quads_at(rect(12, 12, 300, 300));
  ASSERT_EQ(content.size(), 1u);
  // Opacity multiplies down the tree; the content is clipped inside the border.
  EXPECT_EQ(content[0].background.solid.a, 0.25f);
  EXPECT_EQ(content[0].content_mask.bounds, (Bounds<ScaledPixels>{{s(12), s(12)}, {s(96), s(36)}}));

  EXPECT_LT(shadows[0].order, background.order);
  EXPECT_LT(background.order, content[0].order);
  // The border: four strips of one quad, each clipped to its band, above the
  // background; the top and bottom bands overlap the content and lie above it.
  std::vector<Bounds<ScaledPixels>> strips = {
      {{s(10), s(10)}, {s(100), s(10)}},
      {{s(108), s(20)}, {s(2), s(20)}},
      {{s(10), s(40)}, {s(100), s(10)}},
      {{s(10), s(20)}, {s(2), s(20)}},
  };
  for (const Bounds<ScaledPixels>& strip : strips) {
    SCOPED_TRACE(::testing::Message() << strip.origin.x.value << "," << strip.origin.y.value);
    auto it = std::find_if(box.begin() + 1, box.end(), [&](const Quad& q) { return q.content_mask.bounds == strip; });
    ASSERT_NE(it, box.end());
    EXPECT_EQ(it->border_color.h, border.h);
    EXPECT_EQ(it->border_widths.left, s(2));
    EXPECT_EQ(it->background.solid.a, 0.0f);
    EXPECT_GT(it->order, background.order);
    if (strip.size.height == s(10)) {
      EXPECT_GT(it->order, content[0].order);
    }
  }
}

TEST(DivPaint, BorderNeedsAVisibleColourAndAWidth) {
  struct Case {
    const char* name;
    float alpha;
    float width;
    size_t quads;
    float mask_inset;
  };
  std::vector<Case> cases = {
      {"opaque 1px border", 1.0f, 1.0f, 5, 1.0f},
      {"zero widths", 1.0f, 0.0f, 1, 0.0f},
      {"transparent colour", 0.0f, 2.0f, 1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ElementFixture f;
    f.open_root([&](Window&, Context<ScriptedView>&) {
      return into_any_element(box_at(0, 0, 50, 50)
                                  .bg(color(0.1f))
                                  .border(px(c.width))
                                  .border_color(Hsla{0.5f, 1, 0.5f, c.alpha})
                                  .overflow_hidden()
                                  .child(div().w(px(80)).h(px(80)).bg(color(0.2f))));
    });
    EXPECT_EQ(f.quads_at(rect(0, 0, 50, 50)).size(), c.quads);
    std::vector<Quad> content = f.quads_at(rect(c.width, c.width, 80, 80));
    ASSERT_EQ(content.size(), 1u);
    float in = c.mask_inset;
    EXPECT_EQ(content[0].content_mask.bounds, (Bounds<ScaledPixels>{{s(in), s(in)}, {s(50 - 2 * in), s(50 - 2 * in)}}));
  }
}

TEST(DivPaint, OverflowOnOneAxisSpansTheBoundsOnThatAxis) {
  Style style;
  style.border_color = Hsla{0, 0, 0, 1};
  style.border_widths = Edges<AbsoluteLength>::all(px(2));
  Bounds<Pixels> bounds = rect(0, 0, 100, 50);
  EXPECT_FALSE(overflow_mask(style, bounds, px(16)).has_value());
  style.overflow = {Overflow::Hidden, Overflow::Visible};
  EXPECT_EQ(overflow_mask(style, bounds, px(16))->bounds, rect(0, 2, 100, 46));
  style.overflow = {Overflow::Visible, Overflow::Scroll};
  EXPECT_EQ(overflow_mask(style, bounds, px(16))->bounds, rect(2, 0, 96, 50));
}

TEST(DivPaint, InvisibleDivPaintsNothingAndListensToNothing) {
  ElementFixture f;
  auto clicks = std::make_shared<int>(0);
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(box_at(0, 0, 50, 50)
                                .id("hidden")
                                .invisible()
                                .bg(color(0.1f))
                                .on_click([clicks](const ClickEvent&, Window&, App&) { ++*clicks; })
                                .child(div().w(px(10)).h(px(10)).bg(color(0.2f))));
  });
  EXPECT_TRUE(f.scene().primitives<Quad>().empty());
  f.down(5, 5);
  f.up(5, 5);
  EXPECT_EQ(*clicks, 0);
}

TEST(DivPaint, DisplayNoneKeepsTheNodeButSkipsChildren) {
  ElementFixture f;
  auto listener_calls = std::make_shared<int>(0);
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(box_at(0, 0, 50, 50)
                                .bg(color(0.1f))
                                .on_children_prepainted([listener_calls](std::span<const Bounds<Pixels>>, Window&,
                                                                         App&) { ++*listener_calls; })
                                .child(div().w(px(10)).h(px(10)).bg(color(0.2f)))
                                .hidden());
  });
  EXPECT_EQ(*listener_calls, 0);
  EXPECT_TRUE(f.quads_at(rect(0, 0, 10, 10)).empty());
}

TEST(DivPaint, ContentSizeRunsFromTheSmallestOriginToAtLeastZero) {
  ElementFixture f;
  auto seen = std::make_shared<std::vector<Bounds<Pixels>>>();
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(
        box_at(0, 0, 100, 100)
            .on_children_prepainted([seen](std::span<const Bounds<Pixels>> bounds, Window&, App&) {
              seen->assign(bounds.begin(), bounds.end());
            })
            .child(box_at(10, 20, 30, 40))
            .child(box_at(50, 5, 10, 10)));
  });
  ASSERT_EQ(seen->size(), 2u);
  EXPECT_EQ((*seen)[0], rect(10, 20, 30, 40));
  EXPECT_EQ((*seen)[1], rect(50, 5, 10, 10));
}

TEST(DivPaint, DeepTreesDoNotOverflowTheStack) {
  ElementFixture f;
  f.open_root([&](Window&, Context<ScriptedView>&) {
    Div inner = div().w(px(1)).h(px(1));
    for (int i = 0; i < 3000; ++i) inner = div().child(std::move(inner));
    return into_any_element(std::move(inner));
  });
  EXPECT_FALSE(f.w->scenes.empty());
}

}  // namespace
}  // namespace duve::testing
