#pragma once
// `FocusId`: the key of a focusable element in the application's focus-handle
// table. The slot index picks the table entry; the version, odd while the slot
// is occupied, tells a reused slot from the one an old id named, so a stale id
// never matches a new entry. A plain value: copy, compare and hash it freely
// on any thread.

#include <compare>
#include <cstdint>
#include <functional>

#include <fmt/format.h>

namespace duve {

struct FocusId {
  uint32_t index = 0;
  uint32_t version = 0;

  // The 64-bit form: version × 2^32 + index.
  constexpr uint64_t as_u64() const { return (uint64_t{version} << 32) | index; }

  friend constexpr auto operator<=>(const FocusId&, const FocusId&) = default;
};

}  // namespace duve

template <>
struct std::hash<duve::FocusId> {
  size_t operator()(const duve::FocusId& id) const noexcept { return std::hash<uint64_t>{}(id.as_u64()); }
};

template <>
struct fmt::formatter<duve::FocusId> : fmt::formatter<uint64_t> {
  auto format(const duve::FocusId& id, fmt::format_context& ctx) const {
    return fmt::formatter<uint64_t>::format(id.as_u64(), ctx);
  }
};
