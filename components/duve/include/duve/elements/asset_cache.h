#pragma once
// The application's table of loading and loaded assets: one shared load per
// (loader type, source), started on the background executor on first use,
// its result kept until the entry is removed.
//
// A loader `L` names its `Source` and `Output` and provides
//   static uint64_t hash(const Source&);
//   static scheduler::Task<Output> load(Source, App&);  // captures what it needs, runs on any thread
//
//   std::optional<ImageLoadResult> r = use_asset<ImageAssetLoader>(resource, window, app);
//   if (!r) { /* still loading: the view being drawn is redrawn when it finishes */ }
//
// Main thread only; the load itself runs in the background.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "duve/app.h"
#include "duve/type_id.h"
#include "duve/window.h"
#include "scheduler/task.h"

namespace duve {

struct AssetKey {
  TypeId loader;
  uint64_t source_hash = 0;
  bool operator==(const AssetKey&) const = default;
};

struct AssetKeyHash {
  size_t operator()(const AssetKey& key) const {
    return std::hash<TypeId>{}(key.loader) * 31 + std::hash<uint64_t>{}(key.source_hash);
  }
};

// The application global. The table sits behind a pointer so that using an
// asset during a frame does not count as changing a global.
struct AssetCache {
  struct Table {
    std::unordered_map<AssetKey, std::shared_ptr<void>, AssetKeyHash> entries;
  };
  std::shared_ptr<Table> table = std::make_shared<Table>();
};

namespace asset_detail {

template <class Output>
struct Entry {
  std::optional<Output> value;
  // The main-thread task that waits for the background load; dropping the
  // entry cancels both.
  scheduler::Task<void> loading;
  std::vector<EntityId> waiting_views;
  std::vector<WindowId> waiting_windows;
};

AssetCache::Table& table(App& app);

// Stores the finished load and redraws whoever waited for it.
void finish(App& app, std::vector<EntityId> views, std::vector<WindowId> windows);

template <class Output>
scheduler::Task<void> wait_for_load(std::weak_ptr<Entry<Output>> weak, scheduler::Task<Output> load, AsyncApp cx) {
  Output output = co_await load;
  auto store = [&](App& app) {
    std::shared_ptr<Entry<Output>> entry = weak.lock();
    if (!entry) return;
    entry->value = std::move(output);
    finish(app, std::exchange(entry->waiting_views, {}), std::exchange(entry->waiting_windows, {}));
  };
  (void)cx.update(store);
}

}  // namespace asset_detail

// The finished result, or nothing while loading (then the view being drawn,
// or else the window, is redrawn once the load finishes).
template <class L>
std::optional<typename L::Output> use_asset(const typename L::Source& source, Window& window, App& app) {
  using Output = typename L::Output;
  using Entry = asset_detail::Entry<Output>;
  AssetKey key{TypeId::of<L>(), L::hash(source)};
  auto& entries = asset_detail::table(app).entries;
  auto it = entries.find(key);
  std::shared_ptr<Entry> entry;
  if (it == entries.end()) {
    entry = std::make_shared<Entry>();
    entries.emplace(key, entry);
    scheduler::Task<Output> load = app.background_executor().spawn(L::load(source, app));
    entry->loading = app.foreground_executor().spawn(
        asset_detail::wait_for_load<Output>(std::weak_ptr<Entry>(entry), std::move(load), app.to_async()));
  } else {
    entry = std::static_pointer_cast<Entry>(it->second);
  }
  if (entry->value) return entry->value;
  if (auto view = window.current_view()) {
    if (std::find(entry->waiting_views.begin(), entry->waiting_views.end(), *view) == entry->waiting_views.end()) {
      entry->waiting_views.push_back(*view);
    }
  } else if (std::find(entry->waiting_windows.begin(), entry->waiting_windows.end(), window.id()) ==
             entry->waiting_windows.end()) {
    entry->waiting_windows.push_back(window.id());
  }
  return std::nullopt;
}

// Drops the entry, cancelling a running load; the next use loads afresh.
template <class L>
void remove_asset(const typename L::Source& source, App& app) {
  auto& entries = asset_detail::table(app).entries;
  auto node = entries.extract(AssetKey{TypeId::of<L>(), L::hash(source)});
}

}  // namespace duve
