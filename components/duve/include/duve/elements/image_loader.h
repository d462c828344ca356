#pragma once
// Turning an image source into a display-ready `RenderImage`: fetching the
// bytes (HTTP, a file or an embedded asset), recognising the format from its
// first bytes, decoding bitmaps (every frame of an animation) or rendering
// anything unrecognised as SVG, always into straight BGRA pixels.
//
// HTTP goes through `ImageHttpClient`, a small interface the application
// fills (over its HTTP client) with `set_image_http_client`; without one,
// URI sources fail with the client error "no HTTP client".
//
// The loaders are asset kinds of the application's asset cache
// (`use_asset`); failures are logged once, at error level under the target
// "duve::asset_cache", when the load finishes.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "duve/asset_source.h"
#include "duve/clipboard.h"
#include "duve/elements/image_cache_error.h"
#include "duve/render_image.h"
#include "duve/shared_string.h"
#include "duve/svg_renderer.h"
#include "scheduler/task.h"
#include "util/error.h"

namespace duve {

class App;

using ImageLoadResult = std::expected<std::shared_ptr<const RenderImage>, ImageCacheError>;

struct ImageHttpResponse {
  uint16_t status = 0;
  // Reading the body may fail apart from the request.
  util::Result<std::vector<uint8_t>> body;
};

// An HTTP GET with redirects followed. Shared read-only by background loads:
// `get` may be called from any thread.
class ImageHttpClient {
 public:
  virtual ~ImageHttpClient() = default;
  virtual scheduler::Task<util::Result<ImageHttpResponse>> get(std::string uri) const = 0;
};

void set_image_http_client(App& app, std::shared_ptr<const ImageHttpClient> client);

// Where an image's bytes come from.
struct ImageResource {
  enum class Kind : uint8_t { Uri, Path, Embedded };
  Kind kind = Kind::Embedded;
  // The URI, the file path or the asset path.
  SharedString value;

  static ImageResource uri(SharedString value) { return {Kind::Uri, std::move(value)}; }
  static ImageResource path(SharedString value) { return {Kind::Path, std::move(value)}; }
  static ImageResource embedded(SharedString value) { return {Kind::Embedded, std::move(value)}; }

  // The kind first, then the path by components (so "a//b" and "a/b" are
  // one file) or the string.
  uint64_t hash() const;
  bool operator==(const ImageResource&) const = default;
};

// What a load needs, taken from the application when it starts so that the
// load never touches the application.
struct ImageLoaderContext {
  std::shared_ptr<const ImageHttpClient> http;
  SvgRenderer svg;
  std::shared_ptr<const AssetSource> assets;

  static ImageLoaderContext from_app(App& app);
};

// Fetches and decodes `resource`. Runs on any thread.
scheduler::Task<ImageLoadResult> load_image_resource(ImageResource resource, ImageLoaderContext context);

// Recognises and decodes encoded bytes: bitmaps at scale factor 1, anything
// unrecognised rendered as SVG (scale factor 2).
ImageLoadResult decode_image_bytes(std::span<const uint8_t> bytes, const SvgRenderer& svg);

// Decodes an in-memory image of a known format; failures are client errors.
ImageLoadResult decode_platform_image(const Image& image, const SvgRenderer& svg);

// The first line of an error body: up to the first line feed, without a
// carriage return before it and without trailing white space.
std::string first_body_line(std::span<const uint8_t> body);

// Asset kinds of the cache. Their results are logged when they fail.
struct ImageAssetLoader {
  using Source = ImageResource;
  using Output = ImageLoadResult;
  static uint64_t hash(const Source& source) { return source.hash(); }
  static scheduler::Task<Output> load(Source source, App& app);
};

struct ImageDecoder {
  using Source = std::shared_ptr<const Image>;
  using Output = ImageLoadResult;
  static uint64_t hash(const Source& source) { return source->id; }
  static scheduler::Task<Output> load(Source source, App& app);
};

}  // namespace duve
