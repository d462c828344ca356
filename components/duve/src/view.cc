#include "duve/view.h"

#include "duve/perf_debug.h"
#include "duve/window.h"

namespace duve {

std::pair<LayoutId, AnyView::RequestLayoutState> AnyView::request_layout(const std::optional<GlobalElementId>&,
                                                                         Window& window, App& app) {
  return window.with_rendered_view(entity_id(), [&]() -> std::pair<LayoutId, RequestLayoutState> {
    if (cached_style_) {
      Style style;
      style.refine(*cached_style_);
      return {window.request_layout(style, {}, app), std::nullopt};
    }
    AnyElement element = render(window, app);
    LayoutId layout_id = element.request_layout(window, app);
    return {layout_id, std::move(element)};
  });
}

AnyView::PrepaintState AnyView::prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds,
                                         RequestLayoutState& element, Window& window, App& app) {
  window.set_view_id(entity_id());
  return window.with_rendered_view(entity_id(), [&]() -> PrepaintState {
    if (element) {
      (void)element->prepaint(window, app);
      return element;
    }
    if (!id) util::fatal("a cached view needs a global element id");
    return window.with_element_state<AnyViewState>(
        *id, [&](std::optional<AnyViewState> state, Window& window) -> std::pair<PrepaintState, AnyViewState> {
          Bounds<Pixels> content_mask = window.content_mask().bounds;
          TextStyle text_style = window.text_style();
          bool hit = state && state->bounds == bounds && state->content_mask == content_mask &&
                     state->text_style == text_style && !window.is_view_dirty(entity_id()) && !window.is_refreshing();
          if (hit) {
            PrepaintIndex start = window.prepaint_index();
            window.reuse_prepaint(state->prepaint_range);
            // The window still depends on what the view read when it rendered.
            app.entity_map().extend_accessed(state->accessed_entities);
            state->prepaint_range = {start, window.prepaint_index()};
            return {std::nullopt, std::move(*state)};
          }
          bool refreshing = window.is_refreshing();
          window.set_refreshing(true);
          PrepaintIndex start = window.prepaint_index();
          std::unordered_set<EntityId> before = app.entity_map().copy_accessed();
          AnyElement rendered = render(window, app);
          (void)rendered.layout_as_root(
              {AvailableSpace::definite(bounds.size.width), AvailableSpace::definite(bounds.size.height)}, window, app);
          window.push_absolute_element_offset(bounds.origin);
          (void)rendered.prepaint(window, app);
          window.pop_element_offset();
          std::unordered_set<EntityId> accessed = app.entity_map().copy_accessed();
          if (!before.empty()) std::erase_if(accessed, [&](EntityId e) { return before.contains(e); });
          PrepaintIndex end = window.prepaint_index();
          window.set_refreshing(refreshing);
          AnyViewState fresh{std::move(accessed), {start, end}, {}, bounds, content_mask, std::move(text_style)};
          return {std::move(rendered), std::move(fresh)};
        });
  });
}

void AnyView::paint(const std::optional<GlobalElementId>& id, Bounds<Pixels>, RequestLayoutState&,
                    PrepaintState& rendered, Window& window, App& app) {
  perf_debug::record_paint(entity_id());
  window.with_rendered_view(entity_id(), [&] {
    if (!cached_style_) {
      if (!rendered) util::fatal("an uncached view paints what it rendered");
      rendered->paint(window, app);
      return;
    }
    if (!id) util::fatal("a cached view needs a global element id");
    window.with_element_state<AnyViewState>(
        *id, [&](std::optional<AnyViewState> state, Window& window) -> std::pair<std::monostate, AnyViewState> {
          if (!state) util::fatal("a cached view paints without the state its prepaint stored");
          PaintIndex start = window.paint_index();
          if (rendered) {
            bool refreshing = window.is_refreshing();
            window.set_refreshing(true);
            rendered->paint(window, app);
            window.set_refreshing(refreshing);
          } else {
            window.reuse_paint(state->paint_range);
          }
          state->paint_range = {start, window.paint_index()};
          return {std::monostate{}, std::move(*state)};
        });
  });
}

}  // namespace duve
