#include "duve/frame.h"

#include <algorithm>

#include "duve/input.h"
#include "duve/window.h"

namespace duve {

bool Hitbox::is_hovered(const Window& window) const {
  const HitTestResult& hit = window.mouse_hit_test();
  auto end = hit.hitbox_ids.begin() + static_cast<ptrdiff_t>(std::min(hit.hover_count, hit.hitbox_ids.size()));
  return std::find(hit.hitbox_ids.begin(), end, id) != end;
}

bool Hitbox::should_handle_scroll(const Window& window) const {
  const auto& ids = window.mouse_hit_test().hitbox_ids;
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

Frame::Frame(std::shared_ptr<SharedKeymap> keymap, std::shared_ptr<const ActionRegistry> action_registry)
    : dispatch_tree(std::move(keymap), std::move(action_registry)) {}

Frame::~Frame() = default;

HitTestResult Frame::hit_test(Point<Pixels> position) const {
  HitTestResult result;
  std::optional<size_t> hover_count;
  for (auto it = hitboxes.rbegin(); it != hitboxes.rend(); ++it) {
    Bounds<Pixels> area = it->bounds.intersect(it->content_mask.bounds);
    if (area.is_empty() || !area.contains(position)) continue;
    result.hitbox_ids.push_back(it->id);
    if (it->mode == HitboxMode::BlocksMouseExceptScroll && !hover_count) hover_count = result.hitbox_ids.size();
    if (it->mode == HitboxMode::BlocksMouse) {
      if (!hover_count) hover_count = result.hitbox_ids.size();
      break;
    }
  }
  result.hover_count = hover_count.value_or(result.hitbox_ids.size());
  return result;
}

void Frame::clear() {
  element_states.clear();
  accessed_element_states.clear();
  mouse_listeners.clear();
  dispatch_tree.clear();
  scene.clear();
  hitboxes.clear();
  window_control_hitboxes.clear();
  deferred_draws.clear();
  input_passthrough_blocking.clear();
  input_handlers.clear();
  tooltip_requests.clear();
  cursor_styles.clear();
  tab_stops = TabStopMap();
  focus.reset();
  input_passthrough_region.reset();
}

}  // namespace duve
