#include "duve/elements/image_format.h"

#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "util/testing/temp_dir.h"

namespace duve {
namespace {

using testing::bytes_of;
using testing::Rgba;

std::vector<uint8_t> px(std::initializer_list<uint8_t> b) { return b; }

TEST(BitmapFormatTest, SniffsTheSignatureTableInOrder) {
  struct Case {
    std::string bytes;
    std::optional<BitmapFormat> format;
  };
  const Case cases[] = {
      {std::string("\x89PNG\r\n\x1a\n", 8) + "rest", BitmapFormat::Png},
      {"\xff\xd8\xff\xe0", BitmapFormat::Jpeg},
      {"GIF89a", BitmapFormat::Gif},
      {"GIF87a...", BitmapFormat::Gif},
      {"RIFF\x01\x02\x03\x04WEBPVP8 ", BitmapFormat::WebP},
      {"RIFF\x01\x02\x03\x04WAVE", std::nullopt},
      {std::string("MM\x00\x2a", 4), BitmapFormat::Tiff},
      {std::string("II\x2a\x00", 4), BitmapFormat::Tiff},
      {"DDS ", BitmapFormat::Dds},
      {"BMxx", BitmapFormat::Bmp},
      {std::string("\x00\x00\x01\x00", 4), BitmapFormat::Ico},
      {"#?RADIANCE\n", BitmapFormat::Hdr},
      {std::string("\x00\x00\x00\x1c" "ftypavif", 12), BitmapFormat::Avif},
      {"\x76\x2f\x31\x01", BitmapFormat::OpenExr},
      {"qoif", BitmapFormat::Qoi},
      {"P1\n", BitmapFormat::Pnm},
      {"P7\n", BitmapFormat::Pnm},
      {"P8\n", std::nullopt},
      {"farbfeld", BitmapFormat::Farbfeld},
      // Shorter than the signature: no match.
      {"GIF89", std::nullopt},
      {"\x89PNG", std::nullopt},
      {"", std::nullopt},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", std::nullopt},
      {"<html>", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sniff_image_format(bytes_of(c.bytes)), c.format) << c.bytes;
  }
}

TEST(BitmapFormatTest, PngPixelsComeOutBlueGreenRedAlphaAndStraight) {
  auto png = testing::encode_png({{10, 20, 30, 40}, {255, 0, 0, 255}}, 2, 1);
  auto frames = decode_image(BitmapFormat::Png, png);
  ASSERT_TRUE(frames) << frames.error().to_string();
  ASSERT_EQ(frames->size(), 1u);
  const ImageFrame& f = frames->front();
  EXPECT_EQ(f.width, 2u);
  EXPECT_EQ(f.height, 1u);
  EXPECT_EQ(f.delay, (FrameDelay{0, 1}));
  EXPECT_EQ(f.bytes, px({30, 20, 10, 40, 0, 0, 255, 255}));
}

TEST(BitmapFormatTest, JpegDecodesToOpaqueBgra) {
  auto jpeg = testing::encode_jpeg({200, 100, 50, 255}, 16, 8);
  auto frames = decode_image(BitmapFormat::Jpeg, jpeg);
  ASSERT_TRUE(frames) << frames.error().to_string();
  const ImageFrame& f = frames->front();
  ASSERT_EQ(f.width, 16u);
  ASSERT_EQ(f.height, 8u);
  EXPECT_NEAR(f.bytes[0], 50, 3);
  EXPECT_NEAR(f.bytes[1], 100, 3);
  EXPECT_NEAR(f.bytes[2], 200, 3);
  EXPECT_EQ(f.bytes[3], 255);
}

TEST(BitmapFormatTest, AnimatedGifKeepsEveryFrameWithItsDelay) {
  auto gif = testing::encode_gif({{255, 0, 0, 255}, {0, 0, 255, 255}}, {10, 25}, 3, 2);
  auto frames = decode_image(BitmapFormat::Gif, gif);
  ASSERT_TRUE(frames) << frames.error().to_string();
  ASSERT_EQ(frames->size(), 2u);
  EXPECT_EQ((*frames)[0].delay, (FrameDelay{100, 1}));
  EXPECT_EQ((*frames)[1].delay, (FrameDelay{250, 1}));
  // Pixel 1 of frame 0 is red, of frame 1 blue.
  EXPECT_EQ(std::vector<uint8_t>((*frames)[0].bytes.begin() + 4, (*frames)[0].bytes.begin() + 8), px({0, 0, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>((*frames)[1].bytes.begin() + 4, (*frames)[1].bytes.begin() + 8), px({255, 0, 0, 255}));
  // Pixel 0 is transparent in both: frame 0 shows nothing there, frame 1
  // keeps what frame 0 left (nothing either).
  EXPECT_EQ((*frames)[0].bytes[3], 0);
  EXPECT_EQ((*frames)[1].bytes[3], 0);
}

TEST(BitmapFormatTest, TruncatedGifFails) {
  auto frames = decode_image(BitmapFormat::Gif, bytes_of("GIF89a"));
  ASSERT_FALSE(frames);
  auto gif = testing::encode_gif({{255, 0, 0, 255}}, {10}, 3, 2);
  gif.resize(20);
  EXPECT_FALSE(decode_image(BitmapFormat::Gif, gif));
}

TEST(BitmapFormatTest, StillWebpGivesOneFrameAnimatedKeepsAll) {
  auto still = testing::encode_webp({{10, 20, 30, 40}}, 1, 1);
  auto one = decode_image(BitmapFormat::WebP, still);
  ASSERT_TRUE(one) << one.error().to_string();
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ(one->front().bytes, px({30, 20, 10, 40}));

  auto animated = testing::encode_animated_webp({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
                                                {100, 50, 70}, 2, 2);
  auto all = decode_image(BitmapFormat::WebP, animated);
  ASSERT_TRUE(all) << all.error().to_string();
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0].delay.numerator, 100u);
  EXPECT_EQ((*all)[1].delay.numerator, 50u);
  EXPECT_EQ(std::vector<uint8_t>((*all)[2].bytes.begin(), (*all)[2].bytes.begin() + 4), px({255, 0, 0, 255}));
}

TEST(BitmapFormatTest, TiffIsReadFromMemory) {
  util::testing::TempDir dir;
  auto tiff = testing::encode_tiff({{10, 20, 30, 255}, {1, 2, 3, 255}}, 2, 1, (dir.path() / "a.tiff").string());
  auto frames = decode_image(BitmapFormat::Tiff, tiff);
  ASSERT_TRUE(frames) << frames.error().to_string();
  EXPECT_EQ(frames->front().bytes, px({30, 20, 10, 255, 3, 2, 1, 255}));
}

std::vector<uint8_t> le(uint32_t v, int n) {
  std::vector<uint8_t> out;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

TEST(BitmapFormatTest, HandReadFormatsAndBmp) {
  // A 2 × 1 24-bit BMP: blue-green-red per pixel, rows padded to 4 bytes.
  std::vector<uint8_t> bmp = bytes_of("BM");
  for (auto part : {le(14 + 40 + 8, 4), le(0, 4), le(54, 4), le(40, 4), le(2, 4), le(1, 4), le(1, 2), le(24, 2),
                    le(0, 4), le(8, 4), le(0, 4), le(0, 4), le(0, 4), le(0, 4)}) {
    bmp.insert(bmp.end(), part.begin(), part.end());
  }
  for (uint8_t b : {30, 20, 10, 3, 2, 1, 0, 0}) bmp.push_back(b);

  std::vector<uint8_t> farbfeld = bytes_of("farbfeld");
  for (uint8_t b : {0, 0, 0, 1, 0, 0, 0, 1}) farbfeld.push_back(b);
  for (uint8_t b : {0x0a, 0x0a, 0x14, 0x14, 0x1e, 0x1e, 0xff, 0xff}) farbfeld.push_back(b);

  // QOI: an RGB chunk, then a run of one more pixel, then the end marker.
  std::vector<uint8_t> qoi = bytes_of("qoif");
  for (uint8_t b : {0, 0, 0, 2, 0, 0, 0, 1, 4, 0, 0xfe, 10, 20, 30, 0xc0, 0, 0, 0, 0, 0, 0, 0, 1}) qoi.push_back(b);

  struct Case {
    const char* name;
    BitmapFormat format;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> bgra;
  };
  const Case cases[] = {
      {"bmp", BitmapFormat::Bmp, bmp, px({30, 20, 10, 255, 3, 2, 1, 255})},
      {"farbfeld", BitmapFormat::Farbfeld, farbfeld, px({30, 20, 10, 255})},
      {"qoi", BitmapFormat::Qoi, qoi, px({30, 20, 10, 255, 30, 20, 10, 255})},
      {"ascii pixmap", BitmapFormat::Pnm, bytes_of("P3\n# c\n2 1\n255\n10 20 30  1 2 3\n"),
       px({30, 20, 10, 255, 3, 2, 1, 255})},
      {"binary pixmap", BitmapFormat::Pnm, bytes_of("P6 1 1 255\n\x0a\x14\x1e"), px({30, 20, 10, 255})},
      {"ascii bitmap", BitmapFormat::Pnm, bytes_of("P1\n2 1\n10"), px({0, 0, 0, 255, 255, 255, 255, 255})},
      {"graymap max 15", BitmapFormat::Pnm, bytes_of("P2 1 1 15 15"), px({255, 255, 255, 255})},
      {"pam gray alpha", BitmapFormat::Pnm,
       bytes_of("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n\x40\x80"),
       px({64, 64, 64, 128})},
  };
  for (const Case& c : cases) {
    auto frames = decode_image(c.format, c.bytes);
    ASSERT_TRUE(frames) << c.name << ": " << frames.error().to_string();
    EXPECT_EQ(frames->front().bytes, c.bgra) << c.name;
  }
}

TEST(BitmapFormatTest, IcoWithPngEntryDecodesTheLargest) {
  auto small = testing::encode_png({{1, 2, 3, 255}}, 1, 1);
  auto large = testing::encode_png(std::vector<Rgba>(4, Rgba{10, 20, 30, 40}), 2, 2);
  std::vector<uint8_t> ico = {0, 0, 1, 0, 2, 0};
  const uint32_t first = 6 + 32;
  for (auto [size, bytes, offset] : {std::tuple{1, &small, first},
                                     std::tuple{2, &large, first + static_cast<uint32_t>(small.size())}}) {
    std::vector<uint8_t> entry = {static_cast<uint8_t>(size), static_cast<uint8_t>(size), 0, 0, 1, 0, 32, 0};
    auto s = le(static_cast<uint32_t>(bytes->size()), 4);
    auto o = le(offset, 4);
    entry.insert(entry.end(), s.begin(), s.end());
    entry.insert(entry.end(), o.begin(), o.end());
    ico.insert(ico.end(), entry.begin(), entry.end());
  }
  ico.insert(ico.end(), small.begin(), small.end());
  ico.insert(ico.end(), large.begin(), large.end());
  auto frames = decode_image(BitmapFormat::Ico, ico);
  ASSERT_TRUE(frames) << frames.error().to_string();
  EXPECT_EQ(frames->front().width, 2u);
  EXPECT_EQ(std::vector<uint8_t>(frames->front().bytes.begin(), frames->front().bytes.begin() + 4),
            px({30, 20, 10, 40}));
}

TEST(BitmapFormatTest, MalformedAndUnsupportedInputFailsCleanly) {
  EXPECT_EQ(decode_image(BitmapFormat::Dds, bytes_of("DDS ....")).error().message(), "no decoder for Dds images");
  EXPECT_EQ(decode_image(BitmapFormat::Avif, bytes_of("....ftypavif")).error().message(),
            "no decoder for Avif images");
  const std::pair<BitmapFormat, std::string> broken[] = {
      {BitmapFormat::Png, std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
      {BitmapFormat::Jpeg, "\xff\xd8\xff\xe0garbage"},
      {BitmapFormat::WebP, "RIFF\x04\0\0\0WEBP"},
      {BitmapFormat::Tiff, std::string("II\x2a\0\x08\0\0\0", 8)},
      {BitmapFormat::Bmp, "BM"},
      {BitmapFormat::Ico, std::string("\0\0\1\0\1\0", 6)},
      {BitmapFormat::Qoi, std::string("qoif\0\0\0\2\0\0\0\2\4\0\xfe", 15)},
      {BitmapFormat::Farbfeld, std::string("farbfeld\0\0\0\2\0\0\0\2", 16)},
      {BitmapFormat::Pnm, "P6 2 2 255\n\1\2"},
      {BitmapFormat::Pnm, "P3 99999999 99999999 255\n"},
      {BitmapFormat::Hdr, "#?RADIANCE\n"},
  };
  for (const auto& [format, bytes] : broken) {
    auto frames = decode_image(format, bytes_of(bytes));
    EXPECT_FALSE(frames) << enum_name(format);
  }
}

}  // namespace
}  // namespace duve
