// Choosing, placing and animating the one tooltip a frame shows.

#include <cmath>

#include "duve/window.h"
#include "util/log.h"

namespace duve {
namespace {

constexpr float kMargin = 6.0f;

float seconds_since(scheduler::Instant start, scheduler::Instant now) {
  if (now < start) return 0.0f;
  return std::chrono::duration<float>(now - start).count();
}

bool overlaps(const Bounds<Pixels>& a, const Bounds<Pixels>& b) {
  return a.left() < b.right() && a.right() > b.left() && a.top() < b.bottom() && a.bottom() > b.top();
}

}  // namespace

std::optional<AnyElement> Window::prepaint_tooltip(App& app) {
  std::optional<Bounds<Pixels>> traffic_lights = platform_window_->traffic_light_bounds();
  if (traffic_lights) {
    traffic_lights->origin = traffic_lights->origin - Point<Pixels>{px(kMargin), px(kMargin)};
    traffic_lights->size = {traffic_lights->size.width + px(2 * kMargin), traffic_lights->size.height + px(2 * kMargin)};
  }
  const float vw = viewport_size_.width.value;
  const float vh = viewport_size_.height.value;
  scheduler::Instant now = foreground_.now();

  for (bool pending_hide : {false, true}) {
    auto& requests = next_frame_->tooltip_requests;
    for (size_t i = requests.size(); i-- > 0;) {
      if (!requests[i]) {
        QZ_ERROR("Unexpectedly absent TooltipRequest");
        continue;
      }
      if (requests[i]->pending_hide != pending_hide) continue;
      TooltipRequest& request = *requests[i];
      AnyElement element = into_any_element(request.view);
      Size<Pixels> size =
          element.layout_as_root({AvailableSpace::min_content(), AvailableSpace::min_content()}, *this, app);
      float w = size.width.value;
      float h = size.height.value;
      const auto& anchor = request.anchor;
      float x;
      float y;
      if (!anchor) {
        x = request.mouse_position.x.value + 1;
        y = request.mouse_position.y.value + 1;
      } else {
        const Bounds<Pixels>& a = anchor->first;
        x = a.left().value + a.size.width.value / 2 - w / 2;
        y = anchor->second ? a.bottom().value + 4 : a.top().value - h - 4;
      }
      if (x + w > vw) {
        if (!anchor) {
          float left = request.mouse_position.x.value - w - 1;
          x = left >= 0 ? left : std::max(0.0f, vw - w);
        } else {
          x = std::max(kMargin, vw - w - kMargin);
        }
      }
      if (y + h > vh) {
        float reference = anchor ? anchor->first.top().value + anchor->first.size.height.value / 2
                                 : request.mouse_position.y.value;
        float above = reference - h - 1;
        y = above >= 0 ? above : std::max(0.0f, vh - h);
      }
      x = std::max(x, kMargin);
      y = std::max(y, 0.0f);
      Bounds<Pixels> placed{{px(x), px(y)}, {px(w), px(h)}};
      if (!(*request.check_visible)(placed, *this, app)) continue;

      EntityId view = request.view.entity_id();
      if (last_tooltip_view_ && *last_tooltip_view_ != view) {
        if (std::fabs(y - last_tooltip_position_.y.value) < 34.0f) {
          tooltip_moving_ = true;
          tooltip_move_start_ = last_tooltip_position_;
          tooltip_move_started_at_ = now;
        } else {
          tooltip_moving_ = false;
          tooltip_move_started_at_.reset();
        }
      }
      float drawn_x = x;
      float drawn_y = y;
      float progress;
      if (tooltip_moving_) {
        float t = tooltip_move_started_at_ ? seconds_since(*tooltip_move_started_at_, now) : 0.0f;
        progress = std::min(t / 0.15f, 1.0f);
        float k = 1 - progress * progress * (3 - 2 * progress);
        drawn_x = x - (x - tooltip_move_start_.x.value) * k;
        drawn_y = y - (y - tooltip_move_start_.y.value) * k;
        if (progress >= 1) {
          tooltip_moving_ = false;
          tooltip_move_started_at_.reset();
        }
      } else {
        progress = std::min(seconds_since(request.shown_at, now) / 0.12f, 1.0f);
        float d = 4 * std::pow(1 - progress, 3.0f);
        bool above_anchor = anchor && y < anchor->first.top().value;
        drawn_y = above_anchor ? y + d : y - d;
      }
      drawn_x = std::clamp(drawn_x, kMargin, std::max(kMargin, vw - w - kMargin));
      drawn_y = std::clamp(drawn_y, 0.0f, std::max(0.0f, vh - h));
      Bounds<Pixels> drawn{{px(drawn_x), px(drawn_y)}, {px(w), px(h)}};
      platform_window_->set_traffic_lights_obscured_by_overlay(traffic_lights && overlaps(drawn, *traffic_lights));
      if (progress < 1) on_next_frame([view](Window&, App& app) { app.notify(view); });
      push_absolute_element_offset(drawn.origin);
      (void)element.prepaint(*this, app);
      pop_element_offset();
      last_tooltip_position_ = {px(x), px(y)};
      last_tooltip_view_ = view;
      tooltip_bounds_ = std::pair(request.id, drawn);
      return element;
    }
  }

  bool recently_hidden = tooltip_hidden_at_ && (*tooltip_hidden_at_ > now ||
                                                now - *tooltip_hidden_at_ <= std::chrono::milliseconds(300));
  if (!recently_hidden) {
    last_tooltip_view_.reset();
    tooltip_moving_ = false;
    tooltip_move_started_at_.reset();
    tooltip_hidden_at_.reset();
  }
  platform_window_->set_traffic_lights_obscured_by_overlay(false);
  return std::nullopt;
}

}  // namespace duve
