#include "duve/elements/image_loader.h"

#include <string_view>

#include "duve/app.h"
#include "duve/elements/image_format.h"
#include "util/fs.h"
#include "util/log.h"
#include "util/utf8.h"

namespace duve {
namespace {

struct ImageHttpClientGlobal {
  std::shared_ptr<const ImageHttpClient> client;
};

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

void mix(uint64_t& hash, std::string_view bytes) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= kFnvPrime;
  }
}

ImageLoadResult log_failure(ImageLoadResult result) {
  if (!result) QZ_LOG_TARGET(util::log::Level::Error, "duve::asset_cache", "{}", result.error().message());
  return result;
}

ImageLoadResult decode_bitmap(BitmapFormat format, std::span<const uint8_t> bytes) {
  auto frames = decode_image(format, bytes);
  if (!frames) return std::unexpected(ImageCacheError::image(frames.error().to_string()));
  return RenderImage::create(std::move(*frames), 1.0f);
}

scheduler::Task<ImageLoadResult> load_and_log(ImageResource resource, ImageLoaderContext context) {
  ImageLoadResult result = co_await load_image_resource(std::move(resource), std::move(context));
  co_return log_failure(std::move(result));
}

scheduler::Task<ImageLoadResult> decode_and_log(std::shared_ptr<const Image> image, SvgRenderer svg) {
  co_return log_failure(decode_platform_image(*image, svg));
}

}  // namespace

void set_image_http_client(App& app, std::shared_ptr<const ImageHttpClient> client) {
  app.set_global(ImageHttpClientGlobal{std::move(client)});
}

uint64_t ImageResource::hash() const {
  uint64_t hash = kFnvOffset;
  const char tag = static_cast<char>(kind);
  mix(hash, std::string_view(&tag, 1));
  std::string_view text = value.view();
  if (kind != Kind::Path) {
    mix(hash, text);
    return hash;
  }
  // By components: repeated separators and "." parts don't make another file.
  if (text.starts_with('/')) mix(hash, "/");
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    if (!part.empty() && part != ".") {
      mix(hash, part);
      mix(hash, std::string_view("\0", 1));
    }
    start = end + 1;
  }
  return hash;
}

ImageLoaderContext ImageLoaderContext::from_app(App& app) {
  std::shared_ptr<const ImageHttpClient> http;
  if (app.has_global<ImageHttpClientGlobal>()) http = app.global<ImageHttpClientGlobal>().client;
  return ImageLoaderContext{std::move(http), app.svg_renderer(), app.asset_source()};
}

std::string first_body_line(std::span<const uint8_t> body) {
  std::string_view raw(reinterpret_cast<const char*>(body.data()), body.size());
  raw = raw.substr(0, raw.find('\n'));
  if (raw.ends_with('\r')) raw.remove_suffix(1);
  std::string line = util::utf8::to_valid(raw);
  // Trailing Unicode white space goes; leading stays.
  size_t end = 0;
  for (size_t i = 0; i < line.size();) {
    util::utf8::Decoded c = util::utf8::decode(std::string_view(line).substr(i));
    i += c.length;
    if (!util::utf8::is_whitespace(c.scalar)) end = i;
  }
  line.resize(end);
  return line;
}

ImageLoadResult decode_image_bytes(std::span<const uint8_t> bytes, const SvgRenderer& svg) {
  if (auto format = sniff_image_format(bytes)) return decode_bitmap(*format, bytes);
  auto image = svg.render_single_frame(bytes, 1.0f, /*to_bgra=*/true);
  if (!image) return std::unexpected(ImageCacheError::svg(image.error().to_string()));
  return *image;
}

ImageLoadResult decode_platform_image(const Image& image, const SvgRenderer& svg) {
  // SVG is converted to BGRA like every other image: the renderer reads
  // every image frame in that order.
  if (image.format == ImageFormat::Svg) {
    auto frame = svg.render_single_frame(image.bytes, 1.0f, /*to_bgra=*/true);
    if (!frame) return std::unexpected(ImageCacheError::client(frame.error().to_string()));
    return *frame;
  }
  auto format = sniff_image_format(image.bytes);
  if (!format) return std::unexpected(ImageCacheError::client("unrecognised image data"));
  auto frames = decode_image(*format, image.bytes);
  if (!frames) return std::unexpected(ImageCacheError::client(frames.error().to_string()));
  return RenderImage::create(std::move(*frames), 1.0f);
}

scheduler::Task<ImageLoadResult> load_image_resource(ImageResource resource, ImageLoaderContext context) {
  std::vector<uint8_t> bytes;
  switch (resource.kind) {
    case ImageResource::Kind::Uri: {
      std::string uri(resource.value.view());
      if (!context.http) {
        co_return std::unexpected(
            ImageCacheError::client(fmt::format("loading image asset from {:?}: no HTTP client", uri)));
      }
      util::Result<ImageHttpResponse> response = co_await context.http->get(uri);
      if (!response) {
        co_return std::unexpected(ImageCacheError::client(
            response.error().context(fmt::format("loading image asset from {:?}", uri)).to_string()));
      }
      if (!response->body) co_return std::unexpected(ImageCacheError::io(response->body.error().to_string()));
      if (response->status < 200 || response->status > 299) {
        co_return std::unexpected(
            ImageCacheError::bad_status(uri, response->status, first_body_line(*response->body)));
      }
      bytes = std::move(*response->body);
      break;
    }
    case ImageResource::Kind::Path: {
      auto read = util::fs::read_to_string(std::string(resource.value.view()));
      if (!read) co_return std::unexpected(ImageCacheError::io(read.error().to_string()));
      bytes.assign(read->begin(), read->end());
      break;
    }
    case ImageResource::Kind::Embedded: {
      auto loaded = context.assets->load(resource.value.view());
      if (!loaded || !*loaded) {
        co_return std::unexpected(
            ImageCacheError::asset(fmt::format("Embedded resource not found: {}", resource.value.view())));
      }
      auto data = (*loaded)->data();
      bytes.assign(data.begin(), data.end());
      break;
    }
  }
  co_return decode_image_bytes(bytes, context.svg);
}

scheduler::Task<ImageLoadResult> ImageAssetLoader::load(Source source, App& app) {
  return load_and_log(std::move(source), ImageLoaderContext::from_app(app));
}

scheduler::Task<ImageLoadResult> ImageDecoder::load(Source source, App& app) {
  return decode_and_log(std::move(source), app.svg_renderer());
}

}  // namespace duve
