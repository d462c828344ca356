#pragma once
// A map keyed by an enumeration: one optional slot per value, kept in the
// enumeration's order. Used wherever the document maps providers or routing
// targets to values, so that loops over it follow the declared order.

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "settings/enum_table.h"

namespace qz_settings {

template <class E, class V>
class EnumMap {
 public:
  bool contains(E key) const { return slots_[enum_index(key)].has_value(); }
  const V* find(E key) const {
    const auto& slot = slots_[enum_index(key)];
    return slot ? &*slot : nullptr;
  }
  V* find(E key) {
    auto& slot = slots_[enum_index(key)];
    return slot ? &*slot : nullptr;
  }
  // The entry of `key`, created with V's default when missing.
  V& operator[](E key) {
    auto& slot = slots_[enum_index(key)];
    if (!slot) slot.emplace();
    return *slot;
  }
  void set(E key, V value) { slots_[enum_index(key)] = std::move(value); }
  bool erase(E key) {
    auto& slot = slots_[enum_index(key)];
    bool had = slot.has_value();
    slot.reset();
    return had;
  }
  void clear() { slots_ = {}; }

  bool empty() const {
    for (const auto& slot : slots_) {
      if (slot) return false;
    }
    return true;
  }
  size_t size() const {
    size_t n = 0;
    for (const auto& slot : slots_) n += slot.has_value();
    return n;
  }

  // Calls f(key, value) for every entry, in the enumeration's order.
  template <class F>
  void for_each(F&& f) const {
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i]) f(static_cast<E>(i), *slots_[i]);
    }
  }
  template <class F>
  void for_each(F&& f) {
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i]) f(static_cast<E>(i), *slots_[i]);
    }
  }

  bool operator==(const EnumMap&) const = default;

 private:
  std::array<std::optional<V>, enum_count<E>> slots_{};
};

}  // namespace qz_settings
