#pragma once
// An image cache: something that loads image resources for the elements
// beneath it (for example one that bounds how many decoded images a list
// keeps). Elements use their own cache, else the innermost one an enclosing
// element provides (`with_image_cache`), else the application's asset cache.
//
// Main thread only.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "duve/elements/image_loader.h"

namespace duve {

class Window;

class ImageCache {
 public:
  virtual ~ImageCache() = default;
  // The result, or nothing while the resource is loading.
  virtual std::optional<ImageLoadResult> load(const ImageResource& resource, Window& window, App& app) = 0;
};

// The innermost image cache in force during a draw.
std::shared_ptr<ImageCache> current_image_cache(App& app);
void push_image_cache(std::shared_ptr<ImageCache> cache, App& app);
void pop_image_cache(App& app);

// Runs `f` with `cache` (when given) as the innermost image cache.
template <class F>
decltype(auto) with_image_cache(std::shared_ptr<ImageCache> cache, App& app, F&& f) {
  if (!cache) return f();
  push_image_cache(std::move(cache), app);
  struct Pop {
    App& app;
    ~Pop() { pop_image_cache(app); }
  } pop{app};
  return f();
}

}  // namespace duve
