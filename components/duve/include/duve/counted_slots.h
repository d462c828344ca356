#pragma once
// The reference-count table behind counted handles (entities, focus handles).
//
// An id is a slot index and a version: odd while the slot is occupied, even
// once it is freed, so a stale id never matches the slot's next occupant.
// Slot 0 is a sentinel that no id names. Counts are atomic and change under
// the shared lock, so handles are copied and dropped on any thread; occupying
// and freeing slots take the unique lock. A count that reached 0 never rises
// again (`try_increment` refuses it), so the slot can be freed later.
//
// The table leaves the locking to its owner, which knows what else a change
// must cover: each member says which lock it needs.

#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <shared_mutex>
#include <string_view>

#include "util/fatal.h"

namespace duve {

template <class Id, class Extra>
class CountedSlots {
 public:
  struct Slot {
    std::atomic<uint64_t> count{0};
    uint32_t version = 0;
    uint32_t next_free = 0;
    Extra extra{};
  };

  enum class Release { Kept, Dropped, UnknownId, OverRelease };

  CountedSlots() { slots_.emplace_back(); }

  std::shared_mutex& mutex() { return mutex_; }

  // Under at least the shared lock.
  Slot* find(Id id) {
    if (id.index == 0 || id.index >= slots_.size()) return nullptr;
    Slot& slot = slots_[id.index];
    return slot.version == id.version ? &slot : nullptr;
  }

  // Under at least the shared lock. One more count, unless it is 0.
  static bool try_increment(Slot& slot) {
    uint64_t count = slot.count.load();
    while (count != 0) {
      if (slot.count.compare_exchange_weak(count, count + 1)) return true;
    }
    return false;
  }

  // Under at least the shared lock. One count less.
  Release release(Id id) {
    Slot* slot = find(id);
    if (!slot) return Release::UnknownId;
    uint64_t before = slot->count.fetch_sub(1);
    if (before == 0) return Release::OverRelease;
    return before == 1 ? Release::Dropped : Release::Kept;
  }

  // Under the unique lock. A new id with count 1 and a fresh `extra`.
  Id occupy(std::string_view full_message) {
    uint32_t index;
    if (free_head_ < slots_.size()) {
      index = free_head_;
      Slot& slot = slots_[index];
      free_head_ = slot.next_free;
      slot.version |= 1;
      slot.extra = Extra{};
    } else {
      if (slots_.size() >= std::numeric_limits<uint32_t>::max()) util::fatal(full_message);
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back().version = 1;
      free_head_ = index + 1;
    }
    slots_[index].count.store(1);
    ++live_;
    return Id{index, slots_[index].version};
  }

  // Under the unique lock. Frees the slot of a found id.
  void vacate(Slot& slot, Id id) {
    ++slot.version;  // even: vacant
    slot.next_free = free_head_;
    free_head_ = id.index;
    --live_;
  }

  // Under at least the shared lock. `f(id, slot)` for each occupied slot, from
  // slot 1 up.
  template <class F>
  void for_each_occupied(F&& f) {
    for (uint32_t i = 1; i < slots_.size(); ++i) {
      Slot& slot = slots_[i];
      if (slot.version & 1) f(Id{i, slot.version}, slot);
    }
  }

  // Under at least the shared lock.
  size_t live() const { return live_; }

 private:
  std::shared_mutex mutex_;
  std::deque<Slot> slots_;  // a deque: counters must not move
  uint32_t free_head_ = 1;
  uint32_t live_ = 0;
};

}  // namespace duve
