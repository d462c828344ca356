#include "duve/app/entity_map.h"

#include <limits>

namespace duve {

RefCounts::RefCounts() { slots_.emplace_back(); }  // the sentinel, version 0, never handed out

RefCounts::Slot* RefCounts::find(EntityId id) {
  if (id.index == 0 || id.index >= slots_.size()) return nullptr;
  Slot& slot = slots_[id.index];
  return slot.version == id.version ? &slot : nullptr;
}

EntityId RefCounts::reserve() {
  std::unique_lock lock(mutex_);
  uint32_t index;
  if (free_head_ < slots_.size()) {
    index = free_head_;
    Slot& slot = slots_[index];
    free_head_ = slot.next_free;
    slot.count.store(1);
    slot.version |= 1;
  } else {
    if (slots_.size() >= std::numeric_limits<uint32_t>::max()) util::fatal("too many entities");
    index = static_cast<uint32_t>(slots_.size());
    Slot& slot = slots_.emplace_back();
    slot.count.store(1);
    slot.version = 1;
    free_head_ = static_cast<uint32_t>(slots_.size());
  }
  ++live_;
  return EntityId{index, slots_[index].version};
}

void RefCounts::increment(EntityId id) {
  std::shared_lock lock(mutex_);
  Slot* slot = find(id);
  if (!slot) util::fatal("detected over-release of a entity");
  if (slot->count.fetch_add(1) == 0) util::fatal("Detected over-release of a entity.");
}

void RefCounts::decrement(EntityId id) {
  bool now_zero;
  {
    std::shared_lock lock(mutex_);
    Slot* slot = find(id);
    if (!slot) util::fatal("detected over-release of a handle.");
    uint64_t previous = slot->count.fetch_sub(1);
    if (previous == 0) util::fatal("Detected over-release of a entity.");
    now_zero = previous == 1;
  }
  // A count at zero never rises again (upgrades refuse it), so the id can be
  // filed after the shared lock is gone.
  if (now_zero) {
    std::lock_guard lock(dropped_mutex_);
    dropped_.push_back(id);
  }
}

bool RefCounts::try_increment(EntityId id) {
  std::shared_lock lock(mutex_);
  Slot* slot = find(id);
  if (!slot) return false;
  uint64_t current = slot->count.load();
  while (current != 0) {
    if (slot->count.compare_exchange_weak(current, current + 1)) return true;
  }
  return false;
}

std::vector<EntityId> RefCounts::take_dropped() {
  std::unique_lock lock(mutex_);
  std::vector<EntityId> dropped;
  {
    std::lock_guard guard(dropped_mutex_);
    dropped.swap(dropped_);
  }
  for (EntityId id : dropped) {
    Slot* slot = find(id);
    if (!slot) util::fatal("dropped entity has no slot");
    slot->version += 1;  // even: vacant
    slot->next_free = free_head_;
    free_head_ = id.index;
    --live_;
  }
  return dropped;
}

size_t RefCounts::live_count() {
  std::shared_lock lock(mutex_);
  return live_;
}

AnyEntity::AnyEntity(const AnyEntity& other) : id_(other.id_), counts_(other.counts_), type_(other.type_) {
  if (auto counts = counts_.lock()) counts->increment(id_);
}

AnyEntity::~AnyEntity() {
  if (id_.version == 0) return;  // moved from
  if (auto counts = counts_.lock()) counts->decrement(id_);
}

AnyWeakEntity AnyEntity::downgrade() const { return AnyWeakEntity(id_, counts_, type_); }

std::optional<AnyEntity> AnyWeakEntity::upgrade() const {
  auto counts = counts_.lock();
  if (!counts || !counts->try_increment(id_)) return std::nullopt;
  return AnyEntity(id_, counts_, type_);
}

void double_lease_panic(std::string_view operation, const std::string& type) {
  util::fatal(fmt::format("cannot {} {} while it is already being updated", operation, type));
}

EntityMap::EntityMap() : counts_(std::make_shared<RefCounts>()), slots_(1) {}

EntityMap::~EntityMap() = default;

void EntityMap::mark_accessed(EntityId id) {
  BorrowGuard guard(accessed_flag_);
  accessed_.insert(id);
}

void EntityMap::put(EntityId id, std::unique_ptr<AnyValue> value) {
  if (slots_.size() <= id.index) slots_.resize(id.index + 1);
  Slot& slot = slots_[id.index];
  std::unique_ptr<AnyValue> previous = std::move(slot.value);
  slot.version = id.version;
  slot.value = std::move(value);
  previous.reset();  // destroyed after the slot is consistent again
}

std::unique_ptr<AnyValue> EntityMap::take(EntityId id) {
  if (id.index >= slots_.size() || slots_[id.index].version != id.version) return nullptr;
  return std::move(slots_[id.index].value);
}

AnyValue* EntityMap::find(EntityId id) {
  if (id.index >= slots_.size() || slots_[id.index].version != id.version) return nullptr;
  return slots_[id.index].value.get();
}

bool EntityMap::contains(EntityId id) { return find(id) != nullptr; }

void EntityMap::extend_accessed(const std::unordered_set<EntityId>& ids) {
  BorrowGuard guard(accessed_flag_);
  accessed_.insert(ids.begin(), ids.end());
}

std::unordered_set<EntityId> EntityMap::take_accessed() {
  BorrowGuard guard(accessed_flag_);
  return std::exchange(accessed_, {});
}

std::unordered_set<EntityId> EntityMap::copy_accessed() {
  BorrowGuard guard(accessed_flag_);
  return accessed_;
}

std::vector<EntityMap::Dropped> EntityMap::take_dropped() {
  std::vector<EntityId> ids = counts_->take_dropped();
  std::vector<Dropped> out;
  BorrowGuard guard(accessed_flag_);
  for (EntityId id : ids) {
    accessed_.erase(id);
    if (auto value = take(id)) out.push_back(Dropped{id, std::move(value)});
  }
  return out;
}

}  // namespace duve
