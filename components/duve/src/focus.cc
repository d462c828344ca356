#include "duve/focus.h"

#include <mutex>

#include "duve/window.h"
#include "util/fatal.h"

namespace duve {

FocusId FocusMap::allocate() {
  std::unique_lock lock(slots_.mutex());
  return slots_.occupy("focus handle table is full");
}

std::optional<FocusMap::Entry> FocusMap::try_increment(FocusId id) {
  std::shared_lock lock(slots_.mutex());
  auto* slot = slots_.find(id);
  if (!slot || !slots_.try_increment(*slot)) return std::nullopt;
  return slot->extra;
}

void FocusMap::decrement(FocusId id) {
  std::shared_lock lock(slots_.mutex());
  switch (slots_.release(id)) {
    case decltype(slots_)::Release::Kept: break;
    case decltype(slots_)::Release::Dropped: dropped_count_.fetch_add(1); break;
    default: util::fatal("detected over-release of a focus handle");
  }
}

void FocusMap::set_tab_index(FocusId id, int64_t tab_index) {
  std::unique_lock lock(slots_.mutex());
  if (auto* slot = slots_.find(id); slot && slot->count.load() > 0) slot->extra.tab_index = tab_index;
}

void FocusMap::set_tab_stop(FocusId id, bool tab_stop) {
  std::unique_lock lock(slots_.mutex());
  if (auto* slot = slots_.find(id); slot && slot->count.load() > 0) slot->extra.tab_stop = tab_stop;
}

std::vector<FocusId> FocusMap::dropped() {
  if (dropped_count_.load() == 0) return {};
  std::shared_lock lock(slots_.mutex());
  std::vector<FocusId> ids;
  slots_.for_each_occupied([&](FocusId id, auto& slot) {
    if (slot.count.load() == 0) ids.push_back(id);
  });
  return ids;
}

void FocusMap::remove_if_dropped(FocusId id) {
  std::unique_lock lock(slots_.mutex());
  auto* slot = slots_.find(id);
  if (!slot || slot->count.load() != 0) return;
  slots_.vacate(*slot, id);
  dropped_count_.fetch_sub(1);
}

size_t FocusMap::live_count() {
  std::shared_lock lock(slots_.mutex());
  return slots_.live();
}

std::optional<FocusHandle> FocusHandle::for_id(FocusId id, const std::shared_ptr<FocusMap>& map) {
  if (!map) return std::nullopt;
  auto entry = map->try_increment(id);
  if (!entry) return std::nullopt;
  return FocusHandle(id, map, entry->tab_index, entry->tab_stop);
}

FocusHandle::FocusHandle(const FocusHandle& other)
    : id_(other.id_), map_(other.map_), tab_index_(other.tab_index_), tab_stop_(other.tab_stop_) {
  if (!map_) return;
  auto entry = map_->try_increment(id_);
  if (!entry) util::fatal("detected over-release of a focus handle");
  tab_index_ = entry->tab_index;
  tab_stop_ = entry->tab_stop;
}

FocusHandle& FocusHandle::operator=(const FocusHandle& other) {
  if (this != &other) *this = FocusHandle(other);
  return *this;
}

FocusHandle& FocusHandle::operator=(FocusHandle&& other) noexcept {
  if (this != &other) {
    if (map_) map_->decrement(id_);
    id_ = other.id_;
    map_ = std::move(other.map_);
    tab_index_ = other.tab_index_;
    tab_stop_ = other.tab_stop_;
  }
  return *this;
}

FocusHandle::~FocusHandle() {
  if (map_) map_->decrement(id_);
}

FocusHandle& FocusHandle::set_tab_index(int64_t tab_index) {
  tab_index_ = tab_index;
  if (map_) map_->set_tab_index(id_, tab_index);
  return *this;
}

FocusHandle& FocusHandle::set_tab_stop(bool tab_stop) {
  tab_stop_ = tab_stop;
  if (map_) map_->set_tab_stop(id_, tab_stop);
  return *this;
}

void FocusHandle::focus(Window& window, App& app) const { window.focus(*this, app); }

bool FocusHandle::is_focused(const Window& window) const { return window.focused_id() == id_; }

bool FocusHandle::contains_focused(const Window& window) const { return window.focus_contains_focused(id_); }

bool FocusHandle::within_focused(const Window& window) const { return window.focus_within_focused(id_); }

}  // namespace duve
