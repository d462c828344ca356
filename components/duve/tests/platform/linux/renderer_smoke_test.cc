#include "gl_test_support.h"

namespace duve::linux_platform::testing {
namespace {

TEST_F(RendererTest, SolidQuadFillsItsBoundsExactly) {
  Scene scene;
  scene.insert_primitive(quad(rect(10, 20, 30, 40), solid_background(rgb(0xff0000))));
  RgbaImage frame = render(scene);
  EXPECT_EQ(frame.pixel(10, 20)[0], 255);
  EXPECT_EQ(frame.pixel(10, 20)[3], 255);
  EXPECT_EQ(frame.pixel(39, 59)[0], 255);
  EXPECT_EQ(frame.pixel(9, 20)[3], 0);
  EXPECT_EQ(frame.pixel(40, 20)[3], 0);
  EXPECT_EQ(frame.pixel(10, 60)[3], 0);
}

}  // namespace
}  // namespace duve::linux_platform::testing
