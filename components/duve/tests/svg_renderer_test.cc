#include "duve/svg_renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <string_view>

namespace duve {
namespace {

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string svg_doc(std::string_view size_attributes, std::string_view body = "") {
  return fmt::format("<svg xmlns='http://www.w3.org/2000/svg' {}>{}</svg>", size_attributes, body);
}

class FakeAssets final : public AssetSource {
 public:
  std::map<std::string, std::string, std::less<>> files;
  bool fail = false;
  mutable std::atomic<int> loads{0};

  util::Result<std::optional<AssetBytes>> load(std::string_view path) const override {
    ++loads;
    if (fail) return util::fail("asset source unavailable");
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return AssetBytes::owned(std::vector<uint8_t>(it->second.begin(), it->second.end()));
  }
  util::Result<std::vector<SharedString>> list(std::string_view) const override { return std::vector<SharedString>{}; }
};

Size<DevicePixels> device_size(int32_t w, int32_t h) { return {device_px(w), device_px(h)}; }

TEST(SvgRendererSize, TargetWidthDecidesTheScale) {
  SvgRenderer svg(std::make_shared<EmptyAssetSource>());
  std::string doc = svg_doc("width='24' height='24'", "<rect width='24' height='24'/>");
  for (auto target : {device_size(48, 48), device_size(48, 10)}) {
    auto mask = svg.render_alpha_mask({"icon.svg", target}, bytes_of(doc));
    ASSERT_TRUE(mask) << mask.error().to_string();
    ASSERT_TRUE(*mask);
    EXPECT_EQ((*mask)->size, device_size(48, 48));
    EXPECT_EQ((*mask)->bytes.size(), 48u * 48u);
    EXPECT_EQ((*mask)->bytes[0], 255);
  }
}

TEST(SvgRendererSize, SingleFrameIsRenderedAtTwiceTheScale) {
  SvgRenderer svg(std::make_shared<EmptyAssetSource>());
  auto image = svg.render_single_frame(bytes_of(svg_doc("width='100' height='50'")), 1.0f, false);
  ASSERT_TRUE(image) << image.error().to_string();
  EXPECT_EQ((*image)->scale_factor(), 2.0f);
  ASSERT_EQ((*image)->frames().size(), 1u);
  const ImageFrame& frame = (*image)->frames()[0];
  EXPECT_EQ(frame.width, 200u);
  EXPECT_EQ(frame.height, 100u);
  EXPECT_EQ(frame.bytes.size(), 200u * 100u * 4u);
  EXPECT_EQ(frame.delay, (FrameDelay{0, 1}));

  auto next = svg.render_single_frame(bytes_of(svg_doc("width='1' height='1'")), 1.0f, false);
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)->id().value, (*image)->id().value + 1);
}

TEST(SvgRendererSize, ViewBoxGivesTheSizeOfAnUnsizedDocument) {
  SvgRenderer svg(std::make_shared<EmptyAssetSource>());
  auto pixmap = svg.render_pixmap(bytes_of(svg_doc("viewBox='0 0 16 8'")), SvgSize::scaled(1.0f));
  ASSERT_TRUE(pixmap);
  EXPECT_EQ(pixmap->width, 16u);
  EXPECT_EQ(pixmap->height, 8u);
}

TEST(SvgRendererErrors, InvalidAndOversizedSizes) {
  SvgRenderer svg(std::make_shared<EmptyAssetSource>());
  std::string doc = svg_doc("width='10' height='10'");
  auto tiny = svg.render_pixmap(bytes_of(doc), SvgSize::scaled(0.09f));
  ASSERT_FALSE(tiny);
  EXPECT_EQ(tiny.error().kind, SvgErrorKind::InvalidSize);
  EXPECT_EQ(tiny.error().to_string(), "SVG has an invalid size");

  auto wide = svg.render_pixmap(bytes_of(svg_doc("width='536870912' height='1'")), SvgSize::scaled(1.0f));
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error().kind, SvgErrorKind::InvalidSize);

  auto huge = svg.render_pixmap(bytes_of(svg_doc("width='100000' height='100000'")), SvgSize::scaled(1.0f));
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().kind, SvgErrorKind::Render);

  auto garbage = svg.render_pixmap(bytes_of("not an svg"), SvgSize::scaled(1.0f));
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().kind, SvgErrorKind::Parse);
}

TEST(SvgRendererAlphaMask, AssetSourceCases) {
  auto assets = std::make_shared<FakeAssets>();
  assets->files["icons/dot.svg"] = svg_doc("width='4' height='4'", "<rect width='2' height='4'/>");
  SvgRenderer svg(assets);

  auto zero = svg.render_alpha_mask({"icons/dot.svg", device_size(0, 4)}, std::nullopt);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().to_string(), "can't render at a zero size");
  EXPECT_EQ(assets->loads, 0);

  auto missing = svg.render_alpha_mask({"icons/none.svg", device_size(4, 4)}, std::nullopt);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);

  auto mask = svg.render_alpha_mask({"icons/dot.svg", device_size(4, 4)}, std::nullopt);
  ASSERT_TRUE(mask);
  ASSERT_TRUE(*mask);
  // The left half is covered.
  EXPECT_EQ((*mask)->bytes, (std::vector<uint8_t>{255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0}));

  auto broken = svg.render_alpha_mask({"icons/dot.svg", device_size(4, 4)}, bytes_of("<svg"));
  EXPECT_FALSE(broken);

  assets->fail = true;
  auto failed = svg.render_alpha_mask({"icons/dot.svg", device_size(4, 4)}, std::nullopt);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "asset source unavailable");
}

TEST(SvgRendererPixels, PixmapIsPremultipliedRgba) {
  SvgRenderer svg(std::make_shared<EmptyAssetSource>());
  std::string doc = svg_doc("width='2' height='1'",
                            "<rect width='1' height='1' fill='#ff0000'/>"
                            "<rect x='1' width='1' height='1' fill='#0000ff' fill-opacity='0.5'/>");
  auto pixmap = svg.render_pixmap(bytes_of(doc), SvgSize::scaled(1.0f));
  ASSERT_TRUE(pixmap);
  ASSERT_EQ(pixmap->rgba.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(pixmap->rgba.begin(), pixmap->rgba.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(pixmap->rgba[4], 0);
  EXPECT_NEAR(pixmap->rgba[6], 128, 1);
  EXPECT_NEAR(pixmap->rgba[7], 128, 1);

  auto image = svg.render_single_frame(bytes_of(doc), 0.5f, true);
  ASSERT_TRUE(image);
  const auto& bgra = (*image)->frames()[0].bytes;
  EXPECT_EQ(std::vector<uint8_t>(bgra.begin(), bgra.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_GE(bgra[4], 254);  // blue, straight again
  EXPECT_EQ(bgra[6], 0);
}

TEST(SvgRendererPixels, UnpremultiplyToBgra) {
  std::vector<uint8_t> pixels = {0, 0, 0, 0, 64, 32, 128, 128, 10, 20, 30, 0, 255, 255, 255, 255, 200, 0, 0, 100};
  unpremultiply_to_bgra(pixels);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 0, 0, 0, 254, 63, 127, 128, 30, 20, 10, 0, 255, 255, 255, 255, 0, 0, 255,
                                          100}));
}

}  // namespace
}  // namespace duve
