#include "duve/app/entity_map.h"

namespace duve {

EntityId RefCounts::reserve() {
  std::unique_lock lock(slots_.mutex());
  return slots_.occupy("too many entities");
}

void RefCounts::increment(EntityId id) {
  std::shared_lock lock(slots_.mutex());
  auto* slot = slots_.find(id);
  if (!slot) util::fatal("detected over-release of a entity");
  if (slot->count.fetch_add(1) == 0) util::fatal("Detected over-release of a entity.");
}

void RefCounts::decrement(EntityId id) {
  decltype(slots_)::Release release;
  {
    std::shared_lock lock(slots_.mutex());
    release = slots_.release(id);
  }
  using Release = decltype(release);
  if (release == Release::UnknownId) util::fatal("detected over-release of a handle.");
  if (release == Release::OverRelease) util::fatal("Detected over-release of a entity.");
  // A count at zero never rises again, so the id can be filed after the
  // shared lock is gone.
  if (release == Release::Dropped) {
    std::lock_guard lock(dropped_mutex_);
    dropped_.push_back(id);
  }
}

bool RefCounts::try_increment(EntityId id) {
  std::shared_lock lock(slots_.mutex());
  auto* slot = slots_.find(id);
  return slot && slots_.try_increment(*slot);
}

std::vector<EntityId> RefCounts::take_dropped() {
  std::unique_lock lock(slots_.mutex());
  std::vector<EntityId> dropped;
  {
    std::lock_guard guard(dropped_mutex_);
    dropped.swap(dropped_);
  }
  for (EntityId id : dropped) {
    auto* slot = slots_.find(id);
    if (!slot) util::fatal("dropped entity has no slot");
    slots_.vacate(*slot, id);
  }
  return dropped;
}

size_t RefCounts::live_count() {
  std::shared_lock lock(slots_.mutex());
  return slots_.live();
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
