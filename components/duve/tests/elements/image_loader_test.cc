#include "duve/elements/image_loader.h"

#include <gtest/gtest.h>

#include <map>

#include "duve/elements/image_source.h"
#include "image_fixtures.h"
#include "scheduler/test_dispatcher.h"
#include "util/fs.h"
#include "util/testing/temp_dir.h"

namespace duve {
namespace {

using testing::bytes_of;

// Answers from a table; an unknown URI fails the request.
class FakeHttp final : public ImageHttpClient {
 public:
  std::map<std::string, std::pair<uint16_t, std::vector<uint8_t>>> responses;
  mutable std::vector<std::string> requests;

  scheduler::Task<util::Result<ImageHttpResponse>> get(std::string uri) const override {
    requests.push_back(uri);
    auto it = responses.find(uri);
    if (it == responses.end()) return answer(util::fail("connection refused"));
    return answer(ImageHttpResponse{it->second.first, it->second.second});
  }

 private:
  static scheduler::Task<util::Result<ImageHttpResponse>> answer(util::Result<ImageHttpResponse> response) {
    co_return response;
  }
};

class ImageLoaderTest : public ::testing::Test {
 protected:
  ImageLoadResult load(ImageResource resource) {
    return executors.foreground.block(load_image_resource(std::move(resource), context()));
  }
  ImageLoaderContext context() { return ImageLoaderContext{http, SvgRenderer(assets), assets}; }

  scheduler::TestExecutors executors = scheduler::make_test_executors(1);
  std::shared_ptr<FakeHttp> http = std::make_shared<FakeHttp>();
  std::shared_ptr<const AssetSource> assets = std::make_shared<EmptyAssetSource>();
};

constexpr std::string_view kRedSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="2"><rect width="4" height="2" fill="#ff0000"/></svg>)";

TEST_F(ImageLoaderTest, HttpStatusErrorsCarryTheFirstBodyLine) {
  http->responses["https://x.test/404.png"] = {404, bytes_of("Not Found\r\nmore text")};
  http->responses["https://x.test/500.png"] = {500, {}};
  auto missing = load(ImageResource::uri("https://x.test/404.png"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ImageCacheErrorKind::BadStatus);
  EXPECT_EQ(missing.error().message(), "unexpected http status for https://x.test/404.png: 404, body: Not Found");
  auto broken = load(ImageResource::uri("https://x.test/500.png"));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().detail(), "");
  EXPECT_EQ(broken.error().status(), 500);
}

TEST_F(ImageLoaderTest, HttpBodiesAreRecognisedOrTriedAsSvg) {
  http->responses["https://x.test/page"] = {200, bytes_of("<html><body>hi</body></html>")};
  http->responses["https://x.test/a.png"] = {200, testing::encode_png({{10, 20, 30, 40}}, 1, 1)};
  http->responses["https://x.test/red.svg"] = {200, bytes_of(kRedSvg)};

  auto page = load(ImageResource::uri("https://x.test/page"));
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().kind(), ImageCacheErrorKind::Svg);
  EXPECT_TRUE(page.error().message().starts_with("svg error: ")) << page.error().message();

  auto png = load(ImageResource::uri("https://x.test/a.png"));
  ASSERT_TRUE(png) << png.error().message();
  EXPECT_EQ((*png)->scale_factor(), 1.0f);
  EXPECT_EQ((*png)->frames()[0].bytes, (std::vector<uint8_t>{30, 20, 10, 40}));

  auto svg = load(ImageResource::uri("https://x.test/red.svg"));
  ASSERT_TRUE(svg) << svg.error().message();
  EXPECT_EQ((*svg)->scale_factor(), 2.0f);
  EXPECT_EQ((*svg)->frames()[0].width, 8u);
  EXPECT_EQ(std::vector<uint8_t>((*svg)->frames()[0].bytes.begin(), (*svg)->frames()[0].bytes.begin() + 4),
            (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(ImageLoaderTest, RequestFailuresAreClientErrorsNamingTheUri) {
  auto failed = load(ImageResource::uri("https://x.test/gone"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ImageCacheErrorKind::Client);
  EXPECT_NE(failed.error().message().find("loading image asset from \"https://x.test/gone\""), std::string::npos)
      << failed.error().message();
  EXPECT_NE(failed.error().message().find("connection refused"), std::string::npos);

  http = nullptr;
  auto no_client = load(ImageResource::uri("https://x.test/a.png"));
  ASSERT_FALSE(no_client);
  EXPECT_EQ(no_client.error().kind(), ImageCacheErrorKind::Client);
}

TEST_F(ImageLoaderTest, FilesAndEmbeddedResources) {
  util::testing::TempDir dir;
  auto png_path = dir.path() / "a.png";
  auto png = testing::encode_png({{1, 2, 3, 255}}, 1, 1);
  ASSERT_TRUE(util::fs::write_atomic(png_path, std::string(png.begin(), png.end())));
  auto gif_path = dir.path() / "cut.gif";
  ASSERT_TRUE(util::fs::write_atomic(gif_path, "GIF89a"));

  auto loaded = load(ImageResource::path(SharedString(png_path.string())));
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ((*loaded)->frames()[0].bytes, (std::vector<uint8_t>{3, 2, 1, 255}));

  auto missing = load(ImageResource::path(SharedString((dir.path() / "none.png").string())));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ImageCacheErrorKind::Io);

  auto truncated = load(ImageResource::path(SharedString(gif_path.string())));
  ASSERT_FALSE(truncated);
  EXPECT_EQ(truncated.error().kind(), ImageCacheErrorKind::Image);

  auto embedded = load(ImageResource::embedded("icons/none.png"));
  ASSERT_FALSE(embedded);
  EXPECT_EQ(embedded.error().message(), "asset error: Embedded resource not found: icons/none.png");
}

TEST(ImageBodyLineTest, KeepsTheFirstLineWithoutTrailingWhiteSpace) {
  EXPECT_EQ(first_body_line(bytes_of("")), "");
  EXPECT_EQ(first_body_line(bytes_of("Not Found\r\nmore")), "Not Found");
  EXPECT_EQ(first_body_line(bytes_of("  spaced \t\n")), "  spaced");
  // An ideographic space is white space too; an invalid byte is replaced.
  EXPECT_EQ(first_body_line(bytes_of("gone\xe3\x80\x80")), "gone");
  EXPECT_EQ(first_body_line(bytes_of("a\xff")), "a\xef\xbf\xbd");
}

TEST(ImageSourceTest, StringsAreUrisOnlyWhenTheyAreRequestTargets) {
  const std::pair<std::string_view, bool> cases[] = {
      {"https://example.com/a.png", true},
      {"http://user@example.com:8080/a?b=c", true},
      {"/tmp/a.png", true},
      {"*", true},
      {"example.com:443", true},
      {"icons/logo.svg", false},
      {"", false},
      {"/with space.png", false},
      {"https://", false},
      {"1nvalid-scheme://x", false},
  };
  for (auto [text, uri] : cases) {
    EXPECT_EQ(is_uri(text), uri) << text;
    auto source = ImageSource::from_string(text);
    auto& resource = std::get<ImageResource>(source.value);
    EXPECT_EQ(resource.kind, uri ? ImageResource::Kind::Uri : ImageResource::Kind::Embedded) << text;
    EXPECT_EQ(resource.value.view(), text);
  }
}

TEST(ImageSourceTest, ResourceHashesKeepKindsApartAndPathsByComponent) {
  EXPECT_NE(ImageResource::uri("a").hash(), ImageResource::embedded("a").hash());
  EXPECT_EQ(ImageResource::path("/a//b/./c").hash(), ImageResource::path("/a/b/c").hash());
  EXPECT_NE(ImageResource::path("/a/b").hash(), ImageResource::path("/ab").hash());
}

TEST(PlatformImageTest, DecodesKnownFormatsAndSvgToBgra) {
  SvgRenderer svg(std::make_shared<EmptyAssetSource>());
  auto svg_image = Image::from_bytes(ImageFormat::Svg, bytes_of(kRedSvg));
  auto decoded = decode_platform_image(svg_image, svg);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(std::vector<uint8_t>((*decoded)->frames()[0].bytes.begin(), (*decoded)->frames()[0].bytes.begin() + 4),
            (std::vector<uint8_t>{0, 0, 255, 255}));

  auto bad = decode_platform_image(Image::from_bytes(ImageFormat::Png, bytes_of("nope")), svg);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), ImageCacheErrorKind::Client);
}

}  // namespace
}  // namespace duve
