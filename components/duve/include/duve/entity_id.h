#pragma once
// `EntityId`: the key of an entity in the application's entity map, a slot
// index and an odd version (a reused slot gets a new version). It displays as
// version × 2^32 + index. A plain value: copy, compare and hash it freely.

#include <compare>
#include <cstdint>
#include <functional>

#include <fmt/format.h>

namespace duve {

struct EntityId {
  uint32_t index = 0;
  uint32_t version = 0;

  constexpr uint64_t as_u64() const { return (uint64_t{version} << 32) | index; }

  friend constexpr auto operator<=>(const EntityId&, const EntityId&) = default;
};

}  // namespace duve

template <>
struct std::hash<duve::EntityId> {
  size_t operator()(const duve::EntityId& id) const noexcept { return std::hash<uint64_t>{}(id.as_u64()); }
};

template <>
struct fmt::formatter<duve::EntityId> : fmt::formatter<uint64_t> {
  auto format(const duve::EntityId& id, fmt::format_context& ctx) const {
    return fmt::formatter<uint64_t>::format(id.as_u64(), ctx);
  }
};
