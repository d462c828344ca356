#pragma once
// `Deferred`: an element laid out where it stands but drawn after the whole
// tree, above everything else of the frame (popovers, menus, dropdowns).
//
// Its child takes part in its parent's layout in place; at prepaint the
// child goes to the window (`Window::defer_draw`) with the current element
// offset, and the window prepaints and paints it after the main pass,
// outside its ancestors' clipping and opacity, in ascending priority (equal
// priorities in recording order). Deferred elements do not nest.
//
//   root.child(deferred(menu).with_priority(1));

#include <cstdint>
#include <optional>
#include <utility>

#include "duve/element.h"

namespace duve {

class Deferred {
 public:
  explicit Deferred(AnyElement child) : child_(std::move(child)) {}

  // Higher priorities are drawn later (on top); above 0 the child's hitbox
  // area also counts as drawn over embedded native views.
  Deferred&& with_priority(uint64_t priority) && {
    priority_ = priority;
    return std::move(*this);
  }
  uint64_t priority() const { return priority_; }

  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app);
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, Window& window,
                          App& app);
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window&, App&) {}

 private:
  std::optional<AnyElement> child_;
  uint64_t priority_ = 0;
};

template <class C>
Deferred deferred(C&& child) {
  return Deferred(into_any_element(std::forward<C>(child)));
}

}  // namespace duve
