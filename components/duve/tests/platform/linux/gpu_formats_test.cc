#include "platform/linux/gpu_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "duve/primitives.h"

namespace duve::linux_platform {
namespace {

TEST(GpuFormats, PolychromeGrayscaleAndOpacityBytes) {
  PolychromeSprite sprite;
  sprite.grayscale = 1;
  sprite.opacity = 0.25f;
  uint8_t bytes[sizeof(PolychromeSprite)];
  std::memcpy(bytes, &sprite, sizeof(sprite));
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[9] | bytes[10] | bytes[11], 0);
  float opacity;
  std::memcpy(&opacity, bytes + 12, 4);
  EXPECT_EQ(opacity, 0.25f);
}

struct LayoutCase {
  const char* name;
  RecordLayout layout;
};

class RecordLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Every attribute reads whole 4-byte fields inside its record, and no two
// share a location; instanced records leave location 0 to the unit square.
TEST_P(RecordLayouts, AttributesStayInsideTheRecord) {
  const RecordLayout& layout = GetParam().layout;
  std::set<uint32_t> locations;
  for (const VertexAttribute& a : layout.attributes) {
    EXPECT_EQ(a.offset % 4, 0u) << a.location;
    EXPECT_LE(a.offset + 4 * a.components, layout.stride) << a.location;
    EXPECT_TRUE(locations.insert(a.location).second) << a.location;
    if (layout.per_instance) {
      EXPECT_NE(a.location, kUnitVertexLocation);
    }
    EXPECT_LT(a.location, 16u);
  }
}

INSTANTIATE_TEST_SUITE_P(Records, RecordLayouts,
                         ::testing::Values(LayoutCase{"shadow", shadow_layout()}, LayoutCase{"quad", quad_layout()},
                                           LayoutCase{"underline", underline_layout()},
                                           LayoutCase{"monochrome", monochrome_sprite_layout()},
                                           LayoutCase{"polychrome", polychrome_sprite_layout()},
                                           LayoutCase{"path_rasterization", path_rasterization_layout()},
                                           LayoutCase{"path_sprite", path_sprite_layout()},
                                           LayoutCase{"surface", surface_layout()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GpuFormats, StridesAreTheRecordSizes) {
  EXPECT_EQ(shadow_layout().stride, 72u);
  EXPECT_EQ(quad_layout().stride, 160u);
  EXPECT_EQ(underline_layout().stride, 64u);
  EXPECT_EQ(monochrome_sprite_layout().stride, 112u);
  EXPECT_EQ(polychrome_sprite_layout().stride, 96u);
  EXPECT_EQ(path_rasterization_layout().stride, 104u);
  EXPECT_FALSE(path_rasterization_layout().per_instance);
  EXPECT_EQ(path_sprite_layout().stride, 16u);
  EXPECT_EQ(surface_layout().stride, 32u);
}

}  // namespace
}  // namespace duve::linux_platform
