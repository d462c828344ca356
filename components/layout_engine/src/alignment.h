#pragma once
// Distribution of free space among a row of boxes (justify-content and
// align-content), shared by flex and grid layout.

#include <cstddef>
#include <utility>

#include "layout_engine/style.h"

namespace layout_engine::detail {

struct Distribution {
  float leading = 0;  // before the first box
  float between = 0;  // added between neighbours
};

// `alignment` is already flex-relative (Start and End mapped by the caller).
// Without room, space-between falls back to flex-start, space-around and
// space-evenly to a safe centre: the physical start, which a reversed axis
// (`reversed`) has at its flex end.
inline Distribution distribute(AlignContent alignment, float free, std::size_t count, bool reversed = false) {
  if (free < 0 && (alignment == AlignContent::SpaceAround || alignment == AlignContent::SpaceEvenly)) {
    return {reversed ? free : 0.0f, 0};
  }
  switch (alignment) {
    case AlignContent::End:
    case AlignContent::FlexEnd: return {free, 0};
    case AlignContent::Center: return {free / 2, 0};
    case AlignContent::SpaceBetween:
      if (free <= 0 || count < 2) return {0, 0};
      return {0, free / static_cast<float>(count - 1)};
    case AlignContent::SpaceAround:
      if (free <= 0 || count == 0) return {0, 0};
      return {free / static_cast<float>(count) / 2, free / static_cast<float>(count)};
    case AlignContent::SpaceEvenly:
      if (free <= 0 || count == 0) return {0, 0};
      return {free / static_cast<float>(count + 1), free / static_cast<float>(count + 1)};
    default: return {0, 0};
  }
}

// Offset of one box in a free space by its self-alignment.
inline float align_offset(AlignItems alignment, float free) {
  switch (alignment) {
    case AlignItems::End:
    case AlignItems::FlexEnd: return free;
    case AlignItems::Center: return free / 2;
    default: return 0;
  }
}

}  // namespace layout_engine::detail
