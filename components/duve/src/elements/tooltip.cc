// The tooltip state machine of interactive elements: waiting to show, shown,
// waiting to hide; the delays run as window tasks on the background timer.

#include "duve/elements/tooltip.h"

#include "duve/window.h"
#include "util/log.h"

namespace duve {
namespace {

using WeakCell = std::weak_ptr<std::optional<ActiveTooltip>>;
using Anchor = std::optional<std::pair<Bounds<Pixels>, TooltipPlacement>>;

scheduler::Instant now(App& app) { return app.foreground_executor().now(); }

bool is_shown(const std::optional<ActiveTooltip>& state) {
  return state && !std::holds_alternative<ActiveTooltip::WaitingForShow>(state->state);
}

scheduler::Task<void> show_after(AsyncWindowContext cx, scheduler::Duration delay,
                                 util::UniqueFunction<void(Window&, App&)> show) {
  scheduler::Task<void> timer = cx.app().background_executor().timer(delay);
  co_await std::move(timer);
  // A closed window simply shows nothing.
  (void)cx.update(show);
}

scheduler::Task<void> hide_after(AsyncWindowContext cx, scheduler::Duration delay, WeakCell weak) {
  scheduler::Task<void> timer = cx.app().background_executor().timer(delay);
  co_await std::move(timer);
  auto hide = [weak](Window& window, App& app) {
    std::shared_ptr<std::optional<ActiveTooltip>> cell = weak.lock();
    if (!cell) return;
    std::optional<ActiveTooltip> taken = std::move(*cell);
    cell->reset();
    if (!taken) return;
    window.note_tooltip_hidden(now(app));
    window.refresh();
  };
  (void)cx.update(hide);
}

void schedule_hide(const std::shared_ptr<std::optional<ActiveTooltip>>& cell, scheduler::Duration delay,
                   scheduler::Instant shown_at, AnyTooltip tooltip, Window& window, App& app) {
  WeakCell weak = cell;
  scheduler::Task<void> task =
      window.spawn(app, [delay, weak](AsyncWindowContext cx) { return hide_after(std::move(cx), delay, weak); });
  *cell = ActiveTooltip{ActiveTooltip::WaitingForHide{std::move(task), shown_at, std::move(tooltip)}};
}

// What the window calls with the tooltip's bounds while it lays it out.
bool check_visible(const WeakCell& weak, bool builder_hoverable, const TooltipHoverTest& hovered_during_prepaint,
                   const Bounds<Pixels>& bounds, Window& window, App& app) {
  std::shared_ptr<std::optional<ActiveTooltip>> cell = weak.lock();
  if (!cell || !*cell) return false;
  auto pointer_inside = [&](bool hoverable) {
    return (*hovered_during_prepaint)(window) || (hoverable && bounds.contains(window.mouse_position()));
  };
  if (auto* visible = std::get_if<ActiveTooltip::Visible>(&(*cell)->state)) {
    if (!pointer_inside(visible->is_hoverable)) {
      if (visible->is_hoverable) {
        schedule_hide(cell, kHoverableTooltipHideDelay, visible->shown_at, visible->tooltip, window, app);
      } else if (window.showing_tooltip()) {
        schedule_hide(cell, kTooltipLinger, visible->shown_at, visible->tooltip, window, app);
      } else {
        clear_active_tooltip(cell, window, app);
      }
    }
  } else if (auto* hiding = std::get_if<ActiveTooltip::WaitingForHide>(&(*cell)->state)) {
    if (pointer_inside(builder_hoverable)) {
      // Coming back keeps the tooltip, and from then on it may be hovered.
      ActiveTooltip::Visible again{true, hiding->shown_at, std::move(hiding->tooltip)};
      *cell = ActiveTooltip{std::move(again)};
    }
  }
  return cell->has_value();
}

void show(const std::shared_ptr<std::optional<ActiveTooltip>>& cell, const TooltipBuild& build,
          const TooltipHoverTest& hovered_during_prepaint, const Anchor& anchor, Window& window, App& app) {
  std::optional<std::pair<AnyView, bool>> built = (*build)(window, app);
  if (!built) {
    cell->reset();
    return;
  }
  bool hoverable = built->second;
  WeakCell weak = cell;
  auto check = std::make_shared<TooltipRequest::CheckVisible>(
      [weak, hoverable, hovered_during_prepaint](const Bounds<Pixels>& bounds, Window& w, App& a) {
        return check_visible(weak, hoverable, hovered_during_prepaint, bounds, w, a);
      });
  AnyTooltip tooltip{std::move(built->first), window.mouse_position(), std::move(check), anchor};
  *cell = ActiveTooltip{ActiveTooltip::Visible{hoverable, now(app), std::move(tooltip)}};
  window.refresh();
}

}  // namespace

void register_tooltip_mouse_handlers(const ActiveTooltipCell& cell, std::optional<uint64_t> tooltip_id,
                                     TooltipBuild build, scheduler::Duration delay, bool skip_delay_when_recent,
                                     TooltipHoverTest hovered, TooltipHoverTest hovered_during_prepaint,
                                     Anchor anchor, Window& window) {
  window.on_mouse_event<MouseMoveEvent>([cell, build, delay, skip_delay_when_recent, hovered,
                                         hovered_during_prepaint, anchor](const MouseMoveEvent&, DispatchPhase phase,
                                                                          Window& w, App& a) {
    if (!*cell) {
      if (phase != DispatchPhase::Bubble || !(*hovered)(w)) return;
      bool recent = false;
      if (auto hidden_at = w.tooltip_hidden_at()) recent = now(a) - *hidden_at < kTooltipRecentHide;
      if (skip_delay_when_recent && (w.tooltip_bounds() || recent)) {
        show(cell, build, hovered_during_prepaint, anchor, w, a);
        return;
      }
      WeakCell weak = cell;
      auto show_later = [weak, build, hovered_during_prepaint, anchor](Window& w2, App& a2) {
        if (auto strong = weak.lock()) show(strong, build, hovered_during_prepaint, anchor, w2, a2);
      };
      scheduler::Task<void> task = w.spawn(a, [delay, show_later](AsyncWindowContext cx) {
        return show_after(std::move(cx), delay, show_later);
      });
      *cell = ActiveTooltip{ActiveTooltip::WaitingForShow{std::move(task)}};
      return;
    }
    if (std::holds_alternative<ActiveTooltip::WaitingForShow>((*cell)->state)) {
      if (!(*hovered)(w)) cell->reset();
      return;
    }
    // A shown tooltip is kept or hidden by the window's visibility check,
    // which runs only when the window draws.
    if (phase == DispatchPhase::Bubble) w.refresh();
  });

  auto close_on_interaction = [cell, tooltip_id](Window& w, App& a) {
    auto shown = w.tooltip_bounds();
    if (tooltip_id && shown && shown->first == *tooltip_id && shown->second.contains(w.mouse_position())) return;
    if (!*cell) return;
    auto* visible = std::get_if<ActiveTooltip::Visible>(&(*cell)->state);
    if (visible && !visible->is_hoverable) clear_active_tooltip(cell, w, a);
  };
  window.on_mouse_event<MouseDownEvent>(
      [close_on_interaction](const MouseDownEvent&, DispatchPhase, Window& w, App& a) { close_on_interaction(w, a); });
  window.on_mouse_event<ScrollWheelEvent>([close_on_interaction](const ScrollWheelEvent&, DispatchPhase, Window& w,
                                                                 App& a) { close_on_interaction(w, a); });
}

std::optional<uint64_t> set_tooltip_on_window(const ActiveTooltipCell& cell, Window& window) {
  if (!is_shown(*cell)) return std::nullopt;
  scheduler::Instant shown_at;
  const AnyTooltip* tooltip;
  bool pending_hide = false;
  if (auto* visible = std::get_if<ActiveTooltip::Visible>(&(*cell)->state)) {
    shown_at = visible->shown_at;
    tooltip = &visible->tooltip;
  } else {
    auto& hiding = std::get<ActiveTooltip::WaitingForHide>((*cell)->state);
    shown_at = hiding.shown_at;
    tooltip = &hiding.tooltip;
    pending_hide = true;
  }
  std::optional<std::pair<Bounds<Pixels>, bool>> anchor;
  if (tooltip->anchor) anchor = std::pair(tooltip->anchor->first, tooltip->anchor->second == TooltipPlacement::Below);
  uint64_t id = window.next_tooltip_id();
  window.register_tooltip(TooltipRequest{shown_at, tooltip->view, tooltip->check_visible, tooltip->mouse_position,
                                         anchor, id, pending_hide});
  return id;
}

void clear_active_tooltip(const ActiveTooltipCell& cell, Window& window, App& app) {
  std::optional<ActiveTooltip> taken = std::move(*cell);
  cell->reset();
  if (!is_shown(taken)) return;
  window.note_tooltip_hidden(now(app));
  window.refresh();
}

}  // namespace duve
