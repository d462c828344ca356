#include "duve/text_system/text_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "duve/text_system/fake_text_system.h"

namespace duve {
namespace {

// Metrics with an off-centre box, to check the scaling of `bounding_box`.
class OffsetBoxTextSystem : public FakeTextSystem {
 public:
  using FakeTextSystem::FakeTextSystem;
  FontMetrics font_metrics(FontId id) override {
    FontMetrics m = FakeTextSystem::font_metrics(id);
    m.bounding_box = {{-100.0f, -200.0f}, {1100.0f, 1200.0f}};
    return m;
  }
};

struct Fixture {
  std::shared_ptr<FakeTextSystem> platform;
  std::shared_ptr<TextSystem> text_system;
};

Fixture make(std::vector<std::string> families, std::vector<Font> fallbacks) {
  auto platform = std::make_shared<FakeTextSystem>(std::move(families));
  auto text_system = std::make_shared<TextSystem>(platform, std::move(fallbacks));
  return {platform, text_system};
}

TEST(TextSystemFonts, MissingFamilyFallsBackAndItsFailureIsReplayedWithoutThePlatform) {
  auto [platform, text_system] = make({"Second", "Third"}, {font("First"), font("Second"), font("Third")});

  FontId resolved = text_system->resolve_font(font("Missing"));
  EXPECT_EQ(platform->font(resolved).family, "Second");
  size_t calls = platform->calls().font_id;

  auto again = text_system->font_id(font("Missing"));
  ASSERT_FALSE(again.has_value());
  EXPECT_THAT(std::string(again.error().message()), testing::HasSubstr("no font found"));
  auto third = text_system->font_id(font("Missing"));
  ASSERT_FALSE(third.has_value());
  EXPECT_EQ(third.error().message(), again.error().message());
  // Neither the failed family nor the fall-backs were asked again.
  EXPECT_EQ(text_system->resolve_font(font("Missing")), resolved);
  EXPECT_EQ(platform->calls().font_id, calls);
}

TEST(TextSystemFonts, WeightAndFeaturesAreDistinctKeys) {
  auto [platform, text_system] = make({}, {font("Fake")});
  Font regular = font("Fake");
  Font bold = regular;
  bold.weight = FontWeight::bold();
  Font no_ligatures = regular;
  no_ligatures.features = FontFeatures::disable_ligatures();

  FontId a = *text_system->font_id(regular);
  FontId b = *text_system->font_id(bold);
  FontId c = *text_system->font_id(no_ligatures);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(platform->calls().font_id, 3u);
  EXPECT_EQ(*text_system->font_id(bold), b);
  EXPECT_EQ(platform->calls().font_id, 3u);
}

TEST(TextSystemFontsDeathTest, NoFallbackLoads) {
  auto [platform, text_system] = make({"Only"}, {font("A"), font("B")});
  EXPECT_DEATH(text_system->resolve_font(font("Missing")),
               "failed to resolve font 'Missing' or any of the fallbacks: A, B");
}

TEST(TextSystemMetrics, BoundingBoxScalesByUnitsPerEmAndIsAskedOnce) {
  auto platform = std::make_shared<OffsetBoxTextSystem>();
  auto text_system = std::make_shared<TextSystem>(platform, std::vector<Font>{});
  FontId id = *text_system->font_id(font("Fake"));

  Bounds<Pixels> box = text_system->bounding_box(id, px(20));
  EXPECT_EQ(box, (Bounds<Pixels>{{px(-2), px(-4)}, {px(22), px(24)}}));
  EXPECT_EQ(text_system->units_per_em(id), 1000u);
  EXPECT_EQ(platform->calls().font_metrics, 1u);
}

TEST(TextSystemMetrics, AdvanceScalesAndReportsMissingGlyphs) {
  auto [platform, text_system] = make({}, {});
  FontId id = *text_system->font_id(font("Fake"));
  EXPECT_EQ(*text_system->advance(id, px(16), U'a'), (Size<Pixels>{px(8), px(0)}));
  EXPECT_EQ(*text_system->advance(id, px(16), U'中'), (Size<Pixels>{px(16), px(0)}));

  auto missing = text_system->advance(id, px(16), U'\0');
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), std::string("glyph not found for character '") + '\0' + "'");
}

TEST(TextSystemMetrics, FailedRasterBoundsAreAskedAgainAndSuccessesAreNot) {
  auto [platform, text_system] = make({}, {});
  GlyphRenderParams params{.font_id = *text_system->font_id(font("Fake")),
                           .glyph_id = GlyphId{'a'},
                           .font_size = px(10),
                           .scale_factor = 2.0f};
  platform->fail_raster_bounds(true);
  EXPECT_FALSE(text_system->raster_bounds(params).has_value());
  EXPECT_FALSE(text_system->raster_bounds(params).has_value());
  EXPECT_EQ(platform->calls().glyph_raster_bounds, 2u);

  platform->fail_raster_bounds(false);
  auto bounds = text_system->raster_bounds(params);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(bounds->size, (Size<DevicePixels>{device_px(10), device_px(20)}));
  EXPECT_EQ(*text_system->raster_bounds(params), *bounds);
  EXPECT_EQ(platform->calls().glyph_raster_bounds, 3u);
}

TEST(TextSystemWrappers, PoolLendsOneWrapperPerHolderAndReturnsTheLastFirst) {
  auto [platform, text_system] = make({}, {font("Fake")});
  LineWrapper* first_ptr;
  LineWrapper* second_ptr;
  {
    LineWrapperHandle first = text_system->line_wrapper(font("Fake"), px(12));
    LineWrapperHandle second = text_system->line_wrapper(font("Fake"), px(12));
    first_ptr = &*first;
    second_ptr = &*second;
    EXPECT_NE(first_ptr, second_ptr);
    first->char_width(U'a');
    // `second` is destroyed first, then `first`: `first` is on top.
  }
  size_t layouts = platform->calls().layout_line;
  LineWrapperHandle again = text_system->line_wrapper(font("Fake"), px(12));
  EXPECT_EQ(&*again, first_ptr);
  // It comes back with its width cache filled.
  EXPECT_EQ(again->char_width(U'a'), px(6));
  EXPECT_EQ(platform->calls().layout_line, layouts);

  LineWrapperHandle other_size = text_system->line_wrapper(font("Fake"), px(13));
  EXPECT_NE(&*other_size, second_ptr);
}

TEST(TextSystemPools, FontRunBuffersComeBackEmptyWithTheirCapacity) {
  auto [platform, text_system] = make({}, {});
  std::vector<FontRun> runs = text_system->take_font_runs();
  runs.resize(40);
  size_t capacity = runs.capacity();
  text_system->return_font_runs(std::move(runs));
  std::vector<FontRun> again = text_system->take_font_runs();
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(again.capacity(), capacity);
}

}  // namespace
}  // namespace duve
