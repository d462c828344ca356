#include "duve/style.h"

#include <gtest/gtest.h>

#include <string>

#include "duve/styled.h"

namespace duve {
namespace {

// The smallest element with style builders.
struct Box : Styled<Box> {
  StyleRefinement refinement;
  StyleRefinement& style() { return refinement; }
};

TEST(StyleDefault, MatchesTheTable) {
  Style s;
  EXPECT_EQ(s.display, Display::Block);
  EXPECT_EQ(s.visibility, Visibility::Visible);
  EXPECT_EQ(s.overflow, (Point<Overflow>{Overflow::Visible, Overflow::Visible}));
  EXPECT_EQ(s.position, Position::Relative);
  EXPECT_EQ(s.inset, Edges<Length>::all(auto_length()));
  EXPECT_EQ(s.size, Size<Length>::square(auto_length()));
  EXPECT_EQ(s.margin, Edges<Length>::all(px(0)));
  EXPECT_EQ(s.padding, Edges<DefiniteLength>::all(px(0)));
  EXPECT_EQ(s.border_widths, Edges<AbsoluteLength>::all(px(0)));
  EXPECT_EQ(s.gap, Size<DefiniteLength>::square(px(0)));
  EXPECT_EQ(s.corner_radii, Corners<AbsoluteLength>::all(px(0)));
  EXPECT_EQ(s.flex_grow, 0.0f);
  EXPECT_EQ(s.flex_shrink, 1.0f);
  EXPECT_TRUE(s.flex_basis.is_auto());
  EXPECT_FALSE(s.background);
  EXPECT_TRUE(s.box_shadow.empty());
  EXPECT_FALSE(s.text.is_some());
  EXPECT_FALSE(StyleRefinement().is_some());
}

TEST(StyleRefine, EmptyRefinementChangesNothingAndRefiningIsIdempotent) {
  Style s;
  s.refine(StyleRefinement());
  EXPECT_EQ(s, Style());

  StyleRefinement r;
  r.display = Display::Flex;
  r.padding.left = px(3);
  r.box_shadow = std::vector<BoxShadow>{{black(), {px(1), px(2)}, px(3), px(0)}};
  r.text.font_size = px(20);
  Style once;
  once.refine(r);
  Style twice = once;
  twice.refine(r);
  EXPECT_EQ(once, twice);
  EXPECT_EQ(once.display, Display::Flex);
  EXPECT_EQ(once.text.font_size, AbsoluteLength(px(20)));
}

TEST(StyleRefine, GeometryIsRefinedPerComponent) {
  Style s;
  StyleRefinement width;
  width.size.width = px(100);
  s.refine(width);
  EXPECT_EQ(s.size.width, Length(px(100)));
  EXPECT_TRUE(s.size.height.is_auto());

  StyleRefinement top;
  top.padding.top = px(1);
  StyleRefinement left;
  left.padding.left = px(2);
  s.refine(top).refine(left);
  EXPECT_EQ(s.padding, (Edges<DefiniteLength>{px(1), px(0), px(0), px(2)}));

  StyleRefinement x_scroll;
  x_scroll.overflow.x = Overflow::Scroll;
  s.refine(x_scroll);
  EXPECT_EQ(s.overflow, (Point<Overflow>{Overflow::Scroll, Overflow::Visible}));
}

TEST(StyleRefine, NeverClearsASetField) {
  Style s;
  StyleRefinement set;
  set.opacity = 0.5f;
  set.background = Fill(white());
  set.box_shadow = std::vector<BoxShadow>{BoxShadow{}};
  s.refine(set);

  s.refine(StyleRefinement());
  EXPECT_EQ(s.opacity, 0.5f);
  EXPECT_EQ(s.background, Fill(white()));
  EXPECT_EQ(s.box_shadow.size(), 1u);

  // A set but empty shadow list removes the shadows.
  StyleRefinement no_shadows;
  no_shadows.box_shadow = std::vector<BoxShadow>{};
  s.refine(no_shadows);
  EXPECT_TRUE(s.box_shadow.empty());
}

TEST(StyleRefine, RefinementsMergeComponentWiseAndTextAccumulates) {
  StyleRefinement base;
  base.size.width = px(10);
  base.margin.top = px(1);
  base.text.color = white();
  base.text.font_size = px(12);

  StyleRefinement hover;
  hover.size.height = px(20);
  hover.margin.top = px(5);
  hover.text.font_size = px(14);

  StyleRefinement merged = base;
  merged.refine(hover);
  EXPECT_EQ(merged.size.width, Length(px(10)));
  EXPECT_EQ(merged.size.height, Length(px(20)));
  EXPECT_EQ(merged.margin.top, Length(px(5)));
  EXPECT_FALSE(merged.margin.left);
  EXPECT_EQ(merged.text.color, white());
  EXPECT_EQ(merged.text.font_size, AbsoluteLength(px(14)));

  // Applying the merged refinement equals applying both in turn.
  Style a;
  a.refine(merged);
  Style b;
  b.refine(base).refine(hover);
  EXPECT_EQ(a, b);
}

TEST(StyleRefine, SharedTextIsSharedNotCopied) {
  StyleRefinement r;
  r.text.font_family = SharedString(std::string("Inter Display"));
  r.text.font_features = FontFeatures::disable_ligatures();
  Style s;
  s.refine(r);
  EXPECT_EQ(s.text.font_family->data(), r.text.font_family->data());
  EXPECT_EQ(s.text.font_features->entries().data(), r.text.font_features->entries().data());
}

TEST(StyleDebugText, ListsSetFieldsInOrder) {
  EXPECT_EQ(fmt::format("{}", StyleRefinement()), "StyleRefinement { .. }");

  StyleRefinement r;
  r.opacity = 0.5f;
  r.display = Display::Flex;
  r.gap.width = px(4);
  EXPECT_EQ(fmt::format("{}", r),
            "StyleRefinement { display: Flex, gap: SizeRefinement { width: 4px, .. }, opacity: 0.5, .. }");

  // The text field shows only when one of its own fields is set.
  r.text.white_space = WhiteSpace::Nowrap;
  EXPECT_EQ(fmt::format("{}", r),
            "StyleRefinement { display: Flex, gap: SizeRefinement { width: 4px, .. }, text: TextStyleRefinement { "
            "white_space: Nowrap, .. }, opacity: 0.5, .. }");
}

TEST(StyleBuilder, ChainsSetFieldsInPlace) {
  Box box = Box().flex().flex_col().gap(px(8)).p(px(12)).bg(rgb(0x1e1e1e)).rounded(px(6)).text_size(rems(0.875f));
  const StyleRefinement& s = box.refinement;
  EXPECT_EQ(s.display, Display::Flex);
  EXPECT_EQ(s.flex_direction, FlexDirection::Column);
  EXPECT_EQ(s.gap, (SizeRefinement<DefiniteLength>{px(8), px(8)}));
  EXPECT_EQ(s.padding.left, DefiniteLength(px(12)));
  EXPECT_EQ(s.background, Fill(rgb(0x1e1e1e)));
  EXPECT_EQ(s.corner_radii.bottom_left, AbsoluteLength(px(6)));
  EXPECT_EQ(s.text.font_size, AbsoluteLength(rems(0.875f)));

  Box named;
  Box& same = named.w(px(3)).ml(auto_length());
  EXPECT_EQ(&same, &named);
  EXPECT_EQ(named.refinement.size.width, Length(px(3)));
  EXPECT_TRUE(named.refinement.margin.left->is_auto());
  EXPECT_FALSE(named.refinement.margin.right);
}

TEST(TextStyleTest, DefaultAndLineHeight) {
  TextStyle t;
  EXPECT_EQ(t.color, black());
  EXPECT_EQ(t.font_family, ".SystemUIFont");
  EXPECT_TRUE(t.font_features.empty());
  EXPECT_EQ(t.font_size, AbsoluteLength(rems(1)));
  EXPECT_EQ(t.font_weight, FontWeight::normal());
  EXPECT_EQ(t.text_align, TextAlign::Left);
  EXPECT_NEAR(t.line_height_in_pixels(px(16)).value, 16 * 1.618034f, 1e-4);

  TextStyleRefinement r;
  r.font_size = px(10);
  r.line_height = relative(2);
  t.refine(r);
  EXPECT_EQ(t.line_height_in_pixels(px(16)), px(20));
}

TEST(TextStyleTest, TextOverflowEquality) {
  std::string owned = "...";
  EXPECT_EQ(TextOverflow::truncate("..."), TextOverflow::truncate(SharedString(owned)));
  EXPECT_NE(TextOverflow::truncate("..."), TextOverflow::truncate_start("..."));
  EXPECT_NE(TextOverflow::truncate("..."), TextOverflow::truncate(".."));
}

}  // namespace
}  // namespace duve
