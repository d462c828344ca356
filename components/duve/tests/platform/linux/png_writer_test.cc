#include "platform/linux/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include "util/fs.h"
#include "util/testing/temp_dir.h"

namespace duve::linux_platform {
namespace {

RgbaImage decode(const std::string& bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()));
  png.format = PNG_FORMAT_RGBA;
  RgbaImage image{static_cast<int32_t>(png.width), static_cast<int32_t>(png.height), {}};
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  EXPECT_TRUE(png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr));
  return image;
}

TEST(PngWriter, WrittenFileDecodesToTheSamePixels) {
  RgbaImage image{3, 2, {}};
  for (int i = 0; i < 3 * 2 * 4; ++i) image.pixels.push_back(static_cast<uint8_t>(i * 10));
  util::testing::TempDir dir;
  auto path = dir.path() / "frame.png";
  ASSERT_TRUE(write_png(path, image).has_value());
  auto bytes = util::fs::read_to_string(path);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->substr(1, 3), "PNG");
  RgbaImage decoded = decode(*bytes);
  EXPECT_EQ(decoded.width, 3);
  EXPECT_EQ(decoded.height, 2);
  EXPECT_EQ(decoded.pixels, image.pixels);
}

TEST(PngWriter, InconsistentImagesAreRefused) {
  RgbaImage image{4, 4, std::vector<uint8_t>(10)};
  auto encoded = encode_png(image);
  ASSERT_FALSE(encoded.has_value());
  EXPECT_EQ(encoded.error().to_string(), "cannot encode a 4x4 image from 10 bytes");
}

TEST(PngWriter, AnUnwritableFolderIsAnError) {
  RgbaImage image{1, 1, {1, 2, 3, 4}};
  auto written = write_png("/nonexistent-folder/frame.png", image);
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().to_string().find("failed to write /nonexistent-folder/frame.png"), std::string::npos);
}

}  // namespace
}  // namespace duve::linux_platform
