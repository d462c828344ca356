#include <algorithm>
#include <cmath>

#include "duve/elements/uniform_list.h"

namespace duve {

UniformListRange uniform_list_visible_range(Pixels y, Pixels top_padding, Pixels viewport_height,
                                            Pixels item_height, size_t item_count) {
  float h = item_height.value;
  // Rows without height cannot be placed; draw none rather than all.
  if (item_count == 0 || !(h > 0.0f)) return {};
  float first = std::floor(-(y.value + top_padding.value) / h);
  float last = std::ceil((viewport_height.value - y.value) / h);
  auto count = static_cast<float>(item_count);
  size_t end = last <= 0.0f ? 0 : last >= count ? item_count : static_cast<size_t>(last);
  size_t start = first <= 0.0f ? 0 : first >= count ? item_count : static_cast<size_t>(first);
  return {std::min(start, end), end};
}

Pixels uniform_list_scroll_target(const UniformListScrollRequest& request, bool flipped, Pixels y,
                                  Pixels viewport_height, Pixels item_height, size_t item_count) {
  if (item_count == 0) return y;
  size_t index = request.item_index;
  if (flipped) index = request.item_index + 1 >= item_count ? 0 : item_count - (request.item_index + 1);

  float h = item_height.value;
  float viewport = viewport_height.value;
  float top = h * static_cast<float>(index);
  float bottom = top + h;
  float scroll_top = -y.value;
  float covered = h * static_cast<float>(request.item_offset);
  bool above = top < scroll_top + covered;
  bool below = bottom > scroll_top + viewport;
  if (!request.strict && !above && !below) return y;

  ScrollPlacement placement = request.placement;
  if (placement == ScrollPlacement::Nearest) {
    if (above) {
      placement = ScrollPlacement::Top;
    } else if (below) {
      placement = ScrollPlacement::Bottom;
    }
  }
  float max = std::max(h * static_cast<float>(item_count) - viewport, 0.0f);
  float target = 0.0f;
  switch (placement) {
    case ScrollPlacement::Top:
      target = top - covered;
      break;
    case ScrollPlacement::Center:
      target = (top + h / 2.0f) - (covered + (viewport - covered) / 2.0f);
      break;
    case ScrollPlacement::Bottom:
      target = bottom - viewport;
      break;
    case ScrollPlacement::Nearest:
      return y;
  }
  return px(-std::clamp(target, 0.0f, max));
}

Pixels uniform_list_settle_offset(Pixels y, Pixels viewport_height, Pixels content_height) {
  // Plain equality: an offset of -0 is at rest, not scrolled.
  float floor = viewport_height.value - content_height.value;
  if (y.value == 0.0f || !(y.value < floor)) return y;
  // A list shorter than its viewport rests at the top.
  return px(std::min(floor, 0.0f));
}

}  // namespace duve
