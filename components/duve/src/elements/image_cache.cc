#include "duve/elements/image_cache.h"

#include "duve/app.h"
#include "util/fatal.h"

namespace duve {
namespace {

// A handle, so that pushing during a frame does not count as changing a
// global.
struct ImageCacheStack {
  std::shared_ptr<std::vector<std::shared_ptr<ImageCache>>> caches =
      std::make_shared<std::vector<std::shared_ptr<ImageCache>>>();
};

std::vector<std::shared_ptr<ImageCache>>& stack(App& app) {
  if (!app.has_global<ImageCacheStack>()) app.set_global(ImageCacheStack{});
  return *app.global<ImageCacheStack>().caches;
}

}  // namespace

std::shared_ptr<ImageCache> current_image_cache(App& app) {
  if (!app.has_global<ImageCacheStack>()) return nullptr;
  auto& caches = *app.global<ImageCacheStack>().caches;
  return caches.empty() ? nullptr : caches.back();
}

void push_image_cache(std::shared_ptr<ImageCache> cache, App& app) { stack(app).push_back(std::move(cache)); }

void pop_image_cache(App& app) {
  auto& caches = stack(app);
  if (caches.empty()) util::fatal("image cache stack popped while empty");
  caches.pop_back();
}

}  // namespace duve
