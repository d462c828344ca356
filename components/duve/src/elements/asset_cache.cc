#include "duve/elements/asset_cache.h"

namespace duve::asset_detail {

AssetCache::Table& table(App& app) {
  if (!app.has_global<AssetCache>()) app.set_global(AssetCache{});
  return *app.global<AssetCache>().table;
}

void finish(App& app, std::vector<EntityId> views, std::vector<WindowId> windows) {
  for (EntityId view : views) app.notify(view);
  for (WindowId window : windows) {
    (void)app.update_window(window, [](Window& w, App&) { w.refresh(); });
  }
}

}  // namespace duve::asset_detail
