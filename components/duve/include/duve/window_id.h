#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <unordered_set>

#include "duve/borrow.h"
#include "duve/entity_id.h"

namespace duve {

// The key of a window in the application's window table.
struct WindowId {
  uint32_t index = 0;
  uint32_t version = 0;
  constexpr uint64_t as_u64() const { return (uint64_t{version} << 32) | index; }
  friend constexpr auto operator<=>(const WindowId&, const WindowId&) = default;
};

enum class DrawPhase : uint8_t { None, Prepaint, Paint, Focus };

// Shared by a window and the application: through it a notification of an
// entity that the window's last frame read marks the window dirty.
struct WindowInvalidator {
  BorrowFlag flag;
  bool dirty = true;
  DrawPhase draw_phase = DrawPhase::None;
  std::unordered_set<EntityId> dirty_views;
};

}  // namespace duve

template <>
struct std::hash<duve::WindowId> {
  size_t operator()(const duve::WindowId& id) const noexcept { return std::hash<uint64_t>{}(id.as_u64()); }
};
