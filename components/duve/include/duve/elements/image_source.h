#pragma once
// What an image element shows, and the one operation that turns any source
// into decoded image data.
//
//   ImageSource source = ImageSource::from_string("https://example.com/a.png");  // a URI
//   ImageSource icon = ImageSource::from_string("icons/logo.svg");              // an embedded asset
//   std::optional<ImageLoadResult> data = use_data(source, nullptr, window, app);
//
// Main thread only (loads run in the background).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "duve/clipboard.h"
#include "duve/elements/image_cache.h"
#include "duve/elements/image_loader.h"

namespace duve {

class Window;

// A source that answers for itself each frame: nothing while loading.
using CustomImageSource = std::function<std::optional<ImageLoadResult>(Window&, App&)>;

// True when `text` is an HTTP request target: origin-form ("/path"),
// absolute-form ("scheme://authority/..."), authority-form ("host[:port]")
// or "*".
bool is_uri(std::string_view text);

struct ImageSource {
  std::variant<ImageResource, std::shared_ptr<const RenderImage>, std::shared_ptr<const Image>,
               std::shared_ptr<const CustomImageSource>>
      value;

  // A URI resource when `is_uri`, otherwise an embedded asset of that name.
  static ImageSource from_string(std::string_view text);
  static ImageSource from_path(const std::filesystem::path& path) {
    return {ImageResource::path(SharedString(path.string()))};
  }
  static ImageSource from_resource(ImageResource resource) { return {std::move(resource)}; }
  static ImageSource from_render_image(std::shared_ptr<const RenderImage> image) { return {std::move(image)}; }
  static ImageSource from_image(std::shared_ptr<const Image> image) { return {std::move(image)}; }
  static ImageSource from_custom(CustomImageSource source) {
    return {std::make_shared<const CustomImageSource>(std::move(source))};
  }
};

// Nothing while loading, else the image or the error. Resources go through
// `cache` when given, else the application's asset cache.
std::optional<ImageLoadResult> use_data(const ImageSource& source, ImageCache* cache, Window& window, App& app);

// Drops the source's asset-cache entry so that the next use loads it again;
// nothing happens for decoded and custom sources.
void remove_asset(const ImageSource& source, App& app);

}  // namespace duve
