#include "duve/focus.h"

#include <limits>
#include <mutex>

#include "duve/window.h"
#include "util/fatal.h"

namespace duve {

FocusMap::FocusMap() { slots_.emplace_back(); }  // slot 0: the sentinel, version 0

FocusMap::Slot* FocusMap::find(FocusId id) {
  if (id.index == 0 || id.index >= slots_.size()) return nullptr;
  Slot& slot = slots_[id.index];
  return slot.version == id.version ? &slot : nullptr;
}

FocusId FocusMap::allocate() {
  std::unique_lock lock(mutex_);
  uint32_t index;
  if (free_head_ < slots_.size()) {
    index = free_head_;
    Slot& slot = slots_[index];
    free_head_ = slot.next_free;
    slot.version |= 1;
    slot.count.store(1);
    slot.tab_index = 0;
    slot.tab_stop = false;
  } else {
    if (slots_.size() >= std::numeric_limits<uint32_t>::max()) util::fatal("focus handle table is full");
    index = static_cast<uint32_t>(slots_.size());
    Slot& slot = slots_.emplace_back();
    slot.version = 1;
    slot.count.store(1);
    free_head_ = index + 1;
  }
  ++live_;
  return FocusId{index, slots_[index].version};
}

std::optional<FocusMap::Entry> FocusMap::try_increment(FocusId id) {
  std::shared_lock lock(mutex_);
  Slot* slot = find(id);
  if (!slot) return std::nullopt;
  uint64_t count = slot->count.load();
  do {
    if (count == 0) return std::nullopt;
  } while (!slot->count.compare_exchange_weak(count, count + 1));
  return Entry{slot->tab_index, slot->tab_stop};
}

void FocusMap::decrement(FocusId id) {
  std::shared_lock lock(mutex_);
  Slot* slot = find(id);
  if (!slot) util::fatal("detected over-release of a focus handle");
  uint64_t before = slot->count.fetch_sub(1);
  if (before == 0) util::fatal("detected over-release of a focus handle");
  if (before == 1) dropped_count_.fetch_add(1);
}

void FocusMap::set_tab_index(FocusId id, int64_t tab_index) {
  std::unique_lock lock(mutex_);
  if (Slot* slot = find(id); slot && slot->count.load() > 0) slot->tab_index = tab_index;
}

void FocusMap::set_tab_stop(FocusId id, bool tab_stop) {
  std::unique_lock lock(mutex_);
  if (Slot* slot = find(id); slot && slot->count.load() > 0) slot->tab_stop = tab_stop;
}

std::vector<FocusId> FocusMap::dropped() {
  if (dropped_count_.load() == 0) return {};
  std::shared_lock lock(mutex_);
  std::vector<FocusId> ids;
  for (uint32_t i = 1; i < slots_.size(); ++i) {
    const Slot& slot = slots_[i];
    if ((slot.version & 1) && slot.count.load() == 0) ids.push_back(FocusId{i, slot.version});
  }
  return ids;
}

void FocusMap::remove_if_dropped(FocusId id) {
  std::unique_lock lock(mutex_);
  Slot* slot = find(id);
  if (!slot || slot->count.load() != 0) return;
  ++slot->version;  // the next even value: vacant
  slot->next_free = free_head_;
  free_head_ = id.index;
  --live_;
  dropped_count_.fetch_sub(1);
}

size_t FocusMap::live_count() {
  std::shared_lock lock(mutex_);
  return live_;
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
