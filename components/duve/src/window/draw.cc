// The draw cycle: building the next frame from the root view, the deferred
// draws and the overlay, swapping frames, focus events, and the replay of
// cached views' shares of the previous frame.

#include <algorithm>
#include <numeric>

#include "duve/input.h"
#include "duve/window.h"
#include "duve/window/prompts.h"
#include "stack_guard.h"
#include "util/log.h"

namespace duve {

namespace {

template <class T>
void check_range(size_t start, size_t end, const std::vector<T>& list) {
  if (start > end || end > list.size()) util::fatal("replayed range out of bounds");
}

}  // namespace

ElementArena& Window::draw(App& app) {
  CurrentArenaScope arena_scope(app.element_arena());
  invalidate_dirty_views();
  (void)app.entity_map().take_accessed();
  invalidator_->dirty = false;
  pending_autoscroll_.reset();
  if (auto handler = platform_window_->take_input_handler()) {
    rendered_frame_->input_handlers.push_back(std::move(handler));
  }

  invalidator_->draw_phase = DrawPhase::Prepaint;
  tooltip_bounds_.reset();
  if (!root_view_) util::fatal("a window draws without a root view");
  {
    AnyElement root = into_any_element(*root_view_);
    Size<AvailableSpace> space{AvailableSpace::definite(viewport_size_.width),
                               AvailableSpace::definite(viewport_size_.height)};
    (void)root.prepaint_as_root({}, space, *this, app);

    std::vector<size_t> order(next_frame_->deferred_draws.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return next_frame_->deferred_draws[a].priority < next_frame_->deferred_draws[b].priority;
    });
    prepaint_deferred_draws(order, app);
    std::optional<AnyElement> overlay = prepaint_overlay(app);
    mouse_hit_test_ = next_frame_->hit_test(mouse_position_);

    invalidator_->draw_phase = DrawPhase::Paint;
    root.paint(*this, app);
    paint_deferred_draws(order, app);
    if (overlay) overlay->paint(*this, app);
  }

  dirty_views_.clear();
  next_frame_->window_active = *active_;
  if (!next_frame_->input_handlers.empty()) {
    std::unique_ptr<PlatformInputHandler> handler = std::move(next_frame_->input_handlers.back());
    next_frame_->input_handlers.pop_back();
    if (!handler) util::fatal("the frame's last input handler is missing");
    platform_window_->set_input_handler(std::move(handler));
  }
  if (!layout_engine_) util::fatal("the window's layout engine is missing");
  layout_engine_->clear();
  text_system_->finish_frame();
  for (const ElementStateKey& key : next_frame_->accessed_element_states) {
    auto it = rendered_frame_->element_states.find(key);
    if (it == rendered_frame_->element_states.end()) continue;
    next_frame_->element_states.insert_or_assign(key, std::move(it->second));
    rendered_frame_->element_states.erase(it);
  }
  next_frame_->scene.finish();

  invalidator_->draw_phase = DrawPhase::Focus;
  std::vector<FocusId> previous_focus_path;
  if (rendered_frame_->focus) previous_focus_path = rendered_frame_->dispatch_tree.focus_path(*rendered_frame_->focus);
  bool previous_active = rendered_frame_->window_active;
  std::swap(rendered_frame_, next_frame_);
  next_frame_->clear();
  platform_window_->set_input_passthrough(rendered_frame_->input_passthrough_region,
                                          rendered_frame_->input_passthrough_blocking);
  run_focus_listeners(previous_focus_path, previous_active, app);

  std::unordered_set<EntityId> accessed = app.entity_map().take_accessed();
  app.record_frame_entities(id(), invalidator_, accessed);
  app.entity_map().extend_accessed(accessed);
  if (*active_) app.platform()->set_cursor_style(static_cast<uint8_t>(choose_cursor_style()));

  refreshing_ = false;
  invalidator_->draw_phase = DrawPhase::None;
  *needs_present_ = true;
  // A view notified while this frame was drawn is shown by the next one.
  if (!invalidator_->dirty_views.empty()) {
    invalidator_->dirty = true;
    for (EntityId view : invalidator_->dirty_views) app.push_effect(Effect{Effect::Notify{view}});
  }
  return app.element_arena();
}

void Window::invalidate_dirty_views() {
  std::unordered_set<EntityId> invalidated;
  {
    BorrowGuard guard(invalidator_->flag);
    invalidated.swap(invalidator_->dirty_views);
  }
  const DispatchTree& tree = rendered_frame_->dispatch_tree;
  for (EntityId view : invalidated) {
    std::optional<DispatchNodeId> node = tree.view_node_id(view);
    while (node) {
      const DispatchNode& at = tree.node(*node);
      if (at.view_id && !dirty_views_.insert(*at.view_id).second) break;
      node = at.parent;
    }
  }
  invalidated.clear();
  BorrowGuard guard(invalidator_->flag);
  if (invalidator_->dirty_views.empty()) invalidator_->dirty_views.swap(invalidated);
}

void Window::run_focus_listeners(const std::vector<FocusId>& previous, bool previous_active, App& app) {
  std::vector<FocusId> current;
  if (rendered_frame_->focus) current = rendered_frame_->dispatch_tree.focus_path(*rendered_frame_->focus);
  bool current_active = rendered_frame_->window_active;
  if (previous == current && previous_active == current_active) return;
  if (!previous.empty() && current.empty()) {
    focus_lost_listeners_.call_subscribers(NoKey{}, [&](WindowListener& listener) { return listener(*this, app); });
  }
  WindowFocusEvent event{previous_active ? previous : std::vector<FocusId>{},
                         current_active ? current : std::vector<FocusId>{}};
  focus_listeners_.call_subscribers(NoKey{}, [&](FocusListener& listener) { return listener(event, *this, app); });
}

CursorStyle Window::choose_cursor_style() const {
  const auto& hit = mouse_hit_test_;
  auto hovered = [&](HitboxId id) {
    auto end = hit.hitbox_ids.begin() + static_cast<ptrdiff_t>(std::min(hit.hover_count, hit.hitbox_ids.size()));
    return std::find(hit.hitbox_ids.begin(), end, id) != end;
  };
  std::optional<CursorStyle> chosen;
  const auto& requests = rendered_frame_->cursor_styles;
  for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
    if (!it->hitbox_id) return it->style;
    if (!chosen && hovered(*it->hitbox_id)) chosen = it->style;
  }
  return chosen.value_or(CursorStyle::Arrow);
}

// ---- deferred draws

void Window::defer_draw(AnyElement element, Point<Pixels> absolute_offset, uint64_t priority) {
  // Too late to be prepainted: dropped.
  if (invalidator_->draw_phase == DrawPhase::Paint) return;
  std::optional<EntityId> view = current_view();
  if (!view) util::fatal("defer_draw called while no view is rendered");
  std::optional<DispatchNodeId> node = next_frame_->dispatch_tree.active_node_id();
  if (!node) util::fatal("defer_draw called without an active dispatch node");
  next_frame_->deferred_draws.push_back(DeferredDraw{*view, priority, *node, element_id_stack_, text_style_stack_,
                                                     std::move(element), absolute_offset, {}, {}, rem_size()});
}

void Window::prepaint_deferred_draws(std::span<const size_t> order, App& app) {
  if (!element_id_stack_.empty()) util::fatal("the element id stack must be empty between deferred draws");
  std::vector<DeferredDraw> draws = std::move(next_frame_->deferred_draws);
  next_frame_->deferred_draws.clear();
  for (size_t index : order) {
    DeferredDraw& draw = draws[index];
    element_id_stack_ = draw.element_id_stack;
    text_style_stack_ = draw.text_style_stack;
    next_frame_->dispatch_tree.set_active_node(draw.parent_node);
    PrepaintIndex start = prepaint_index();
    if (draw.element) {
      rendered_views_.push_back(draw.current_view);
      rem_size_overrides_.push_back(draw.rem_size);
      element_offsets_.push_back(draw.absolute_offset);
      (void)draw.element->prepaint(*this, app);
      element_offsets_.pop_back();
      rem_size_overrides_.pop_back();
      rendered_views_.pop_back();
    } else {
      reuse_prepaint(draw.prepaint_range);
    }
    PrepaintIndex end = prepaint_index();
    draw.prepaint_range = {start, end};
    if (draw.priority != 0 && end.hitboxes_index > start.hitboxes_index) {
      std::optional<Bounds<Pixels>> covered;
      for (size_t i = start.hitboxes_index; i < end.hitboxes_index; ++i) {
        const Hitbox& hitbox = next_frame_->hitboxes[i];
        Bounds<Pixels> clipped = hitbox.bounds.intersect(hitbox.content_mask.bounds);
        if (clipped.is_empty()) clipped.size = {};
        covered = covered ? covered->union_with(clipped) : clipped;
      }
      next_frame_->input_passthrough_blocking.push_back(*covered);
    }
  }
  if (!next_frame_->deferred_draws.empty()) util::fatal("cannot call defer_draw during deferred drawing");
  next_frame_->deferred_draws = std::move(draws);
  element_id_stack_.clear();
  text_style_stack_.clear();
}

void Window::paint_deferred_draws(std::span<const size_t> order, App& app) {
  if (!element_id_stack_.empty()) util::fatal("the element id stack must be empty between deferred draws");
  std::vector<DeferredDraw> draws = std::move(next_frame_->deferred_draws);
  next_frame_->deferred_draws.clear();
  for (size_t index : order) {
    DeferredDraw& draw = draws[index];
    element_id_stack_ = draw.element_id_stack;
    next_frame_->dispatch_tree.set_active_node(draw.parent_node);
    PaintIndex start = paint_index();
    if (draw.element) {
      rendered_views_.push_back(draw.current_view);
      rem_size_overrides_.push_back(draw.rem_size);
      draw.element->paint(*this, app);
      rem_size_overrides_.pop_back();
      rendered_views_.pop_back();
    } else {
      reuse_paint(draw.paint_range);
    }
    draw.paint_range = {start, paint_index()};
  }
  next_frame_->deferred_draws = std::move(draws);
  element_id_stack_.clear();
}

std::optional<AnyElement> Window::prepaint_overlay(App& app) {
  Size<AvailableSpace> viewport_space{AvailableSpace::definite(viewport_size_.width),
                                      AvailableSpace::definite(viewport_size_.height)};
  if (prompt_) {
    platform_window_->set_traffic_lights_obscured_by_overlay(false);
    AnyElement element = into_any_element(prompt_->view());
    (void)element.prepaint_as_root({}, viewport_space, *this, app);
    return element;
  }
  if (app.active_drag) {
    platform_window_->set_traffic_lights_obscured_by_overlay(false);
    last_tooltip_view_.reset();
    tooltip_moving_ = false;
    tooltip_move_started_at_.reset();
    tooltip_hidden_at_.reset();
    AnyElement element = into_any_element(app.active_drag->view);
    Point<Pixels> origin = mouse_position_ - app.active_drag->cursor_offset;
    (void)element.prepaint_as_root(origin, {AvailableSpace::min_content(), AvailableSpace::min_content()}, *this, app);
    return element;
  }
  return prepaint_tooltip(app);
}

// ---- layout

LayoutId Window::request_layout(const Style& style, std::span<const LayoutId> children, App& app) {
  std::vector<LayoutId>& buffer = app.layout_id_buffer();
  buffer.assign(children.begin(), children.end());
  if (!layout_engine_) util::fatal("the window's layout engine is missing");
  return layout_engine_->request_layout(style, rem_size(), scale_factor_, buffer);
}

LayoutId Window::request_measured_layout(const Style& style, App&, LayoutEngine::MeasureFunction measure) {
  if (!layout_engine_) util::fatal("the window's layout engine is missing");
  return layout_engine_->request_measured_layout(style, rem_size(), scale_factor_, std::move(measure));
}

void Window::compute_layout(LayoutId id, Size<AvailableSpace> available, App& app) {
  if (!layout_engine_) util::fatal("layout is not re-entrant");
  LayoutEngine engine = std::move(*layout_engine_);
  layout_engine_.reset();
  with_stack_guard([&] { engine.compute_layout(id, available, scale_factor_, *this, app); });
  layout_engine_.emplace(std::move(engine));
}

Bounds<Pixels> Window::layout_bounds(LayoutId id) {
  if (!layout_engine_) util::fatal("the window's layout engine is missing");
  return layout_engine_->layout_bounds(id, scale_factor_);
}

// ---- indices and replay

PrepaintIndex Window::prepaint_index() const {
  const Frame& f = *next_frame_;
  return PrepaintIndex{text_system_->layout_index(),    f.hitboxes.size(),        f.tooltip_requests.size(),
                       f.deferred_draws.size(),         f.dispatch_tree.len(), f.accessed_element_states.size()};
}

PaintIndex Window::paint_index() const {
  const Frame& f = *next_frame_;
  return PaintIndex{text_system_->layout_index(),  f.scene.paint_operation_count(),
                    f.mouse_listeners.size(),      f.input_handlers.size(),
                    f.cursor_styles.size(),        f.accessed_element_states.size(),
                    f.tab_stops.history().size()};
}

void Window::reuse_prepaint(IndexRange<PrepaintIndex> range) {
  Frame& old = *rendered_frame_;
  Frame& next = *next_frame_;
  const PrepaintIndex& s = range.start;
  const PrepaintIndex& e = range.end;
  check_range(s.hitboxes_index, e.hitboxes_index, old.hitboxes);
  next.hitboxes.insert(next.hitboxes.end(), old.hitboxes.begin() + static_cast<ptrdiff_t>(s.hitboxes_index),
                       old.hitboxes.begin() + static_cast<ptrdiff_t>(e.hitboxes_index));
  check_range(s.tooltips_index, e.tooltips_index, old.tooltip_requests);
  for (size_t i = s.tooltips_index; i < e.tooltips_index; ++i) {
    next.tooltip_requests.push_back(std::move(old.tooltip_requests[i]));
    old.tooltip_requests[i].reset();
  }
  check_range(s.accessed_element_states_index, e.accessed_element_states_index, old.accessed_element_states);
  next.accessed_element_states.insert(
      next.accessed_element_states.end(),
      old.accessed_element_states.begin() + static_cast<ptrdiff_t>(s.accessed_element_states_index),
      old.accessed_element_states.begin() + static_cast<ptrdiff_t>(e.accessed_element_states_index));
  text_system_->reuse_layouts(s.line_layout_index, e.line_layout_index);
  ReusedSubtree reused =
      next.dispatch_tree.reuse_subtree({s.dispatch_tree_index, e.dispatch_tree_index}, old.dispatch_tree, focus_);
  if (reused.contains_focus) next.focus = focus_;
  check_range(s.deferred_draws_index, e.deferred_draws_index, old.deferred_draws);
  for (size_t i = s.deferred_draws_index; i < e.deferred_draws_index; ++i) {
    const DeferredDraw& d = old.deferred_draws[i];
    next.deferred_draws.push_back(DeferredDraw{d.current_view, d.priority,
                                               d.parent_node - reused.old_range.start + reused.new_range.start,
                                               d.element_id_stack, d.text_style_stack, std::nullopt,
                                               d.absolute_offset, d.prepaint_range, d.paint_range, d.rem_size});
  }
}

void Window::reuse_paint(IndexRange<PaintIndex> range) {
  Frame& old = *rendered_frame_;
  Frame& next = *next_frame_;
  const PaintIndex& s = range.start;
  const PaintIndex& e = range.end;
  check_range(s.cursor_styles_index, e.cursor_styles_index, old.cursor_styles);
  next.cursor_styles.insert(next.cursor_styles.end(),
                            old.cursor_styles.begin() + static_cast<ptrdiff_t>(s.cursor_styles_index),
                            old.cursor_styles.begin() + static_cast<ptrdiff_t>(e.cursor_styles_index));
  check_range(s.input_handlers_index, e.input_handlers_index, old.input_handlers);
  for (size_t i = s.input_handlers_index; i < e.input_handlers_index; ++i) {
    next.input_handlers.push_back(std::move(old.input_handlers[i]));
  }
  check_range(s.mouse_listeners_index, e.mouse_listeners_index, old.mouse_listeners);
  next.mouse_listeners.reserve(next.mouse_listeners.size() + (e.mouse_listeners_index - s.mouse_listeners_index));
  for (size_t i = s.mouse_listeners_index; i < e.mouse_listeners_index; ++i) {
    next.mouse_listeners.push_back(std::move(old.mouse_listeners[i]));
  }
  check_range(s.accessed_element_states_index, e.accessed_element_states_index, old.accessed_element_states);
  next.accessed_element_states.insert(
      next.accessed_element_states.end(),
      old.accessed_element_states.begin() + static_cast<ptrdiff_t>(s.accessed_element_states_index),
      old.accessed_element_states.begin() + static_cast<ptrdiff_t>(e.accessed_element_states_index));
  auto history = old.tab_stops.history();
  if (s.tab_handle_index > e.tab_handle_index || e.tab_handle_index > history.size()) {
    util::fatal("replayed range out of bounds");
  }
  next.tab_stops.replay(history.subspan(s.tab_handle_index, e.tab_handle_index - s.tab_handle_index));
  text_system_->reuse_layouts(s.line_layout_index, e.line_layout_index);
  if (s.scene_index > e.scene_index || e.scene_index > old.scene.paint_operation_count()) {
    util::fatal("replayed range out of bounds");
  }
  next.scene.replay({s.scene_index, e.scene_index}, old.scene);
}

}  // namespace duve
