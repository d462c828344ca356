#include "duve/element.h"

#include "duve/window.h"

namespace duve {
namespace element_detail {

void push_element_id(Window& window, const ElementId& id) { window.push_element_id(id); }
void pop_element_id(Window& window) { window.pop_element_id(); }
GlobalElementId global_element_id(const Window& window) { return GlobalElementId(window.element_id_stack()); }

Bounds<Pixels> element_bounds(Window& window, LayoutId id) {
  Bounds<Pixels> bounds = window.layout_bounds(id);
  bounds.origin = bounds.origin + window.element_offset();
  return bounds;
}

Size<Pixels> layout_size(Window& window, LayoutId id) { return window.layout_bounds(id).size; }

void compute_layout(Window& window, LayoutId id, Size<AvailableSpace> available, App& app) {
  window.compute_layout(id, available, app);
}

size_t push_dispatch_node(Window& window) { return window.next_frame().dispatch_tree.push_node(); }
void pop_dispatch_node(Window& window) { window.next_frame().dispatch_tree.pop_node(); }
void set_active_dispatch_node(Window& window, size_t node) { window.next_frame().dispatch_tree.set_active_node(node); }
std::optional<FocusId> window_focus(const Window& window) { return window.focused_id(); }
std::optional<FocusHandle> focus_handle_for(App& app, FocusId id) { return FocusHandle::for_id(id, app.focus_map()); }
void push_absolute_offset(Window& window, Point<Pixels> origin) { window.push_absolute_element_offset(origin); }
void pop_element_offset(Window& window) { window.pop_element_offset(); }

}  // namespace element_detail

std::optional<FocusHandle> AnyElement::prepaint(Window& window, App& app) {
  bool had_focus = window.focused_id().has_value();
  object_->prepaint(window, app);
  if (had_focus) return std::nullopt;
  std::optional<FocusId> focus = window.focused_id();
  if (!focus) return std::nullopt;
  return FocusHandle::for_id(*focus, app.focus_map());
}

std::optional<FocusHandle> AnyElement::prepaint_as_root(Point<Pixels> origin, Size<AvailableSpace> available,
                                                        Window& window, App& app) {
  (void)layout_as_root(available, window, app);
  window.push_absolute_element_offset(origin);
  std::optional<FocusHandle> focus = prepaint(window, app);
  window.pop_element_offset();
  return focus;
}

std::pair<LayoutId, std::monostate> Empty::request_layout(const std::optional<GlobalElementId>&, Window& window,
                                                          App& app) {
  return {window.request_layout(Style{}, {}, app), {}};
}

}  // namespace duve
