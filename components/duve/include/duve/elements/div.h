#pragma once
// `Div`: the general container every view is built from.
//
// A `Div` is an `Interactivity` (style, state styles, listeners, focus,
// scrolling, tooltips) plus an ordered list of children. In each phase it
// does only the container's work (collecting the children's layout ids,
// measuring their extent, shifting them by the scroll offset) and leaves
// style, hit testing, listeners and box painting to its `Interactivity`.
//
//   div().flex().flex_col().p(px(8)).bg(panel_bg)
//       .child(div().id("ok").on_click([](const ClickEvent&, Window&, App&) { ... }))
//
// `id` turns it into a `Stateful<Div>`: with an element id the element keeps
// press, hover, scroll and tooltip state from frame to frame; without one it
// keeps nothing. Built by a view's render, used for one frame. Main thread
// only.

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "duve/element.h"
#include "duve/elements/interactive_element.h"
#include "duve/elements/interactivity.h"
#include "duve/styled.h"

namespace duve {

// An element given an `ElementId`; it behaves as the element itself.
template <class E>
class Stateful : public E {
 public:
  explicit Stateful(E element) : E(std::move(element)) {}
};

// The children's layout ids, from request layout to prepaint.
struct DivFrameState {
  std::vector<LayoutId> child_layouts;
};

using ChildBoundsListener = std::function<void(std::span<const Bounds<Pixels>>, Window&, App&)>;

class Div : public ParentElement<Div>, public Styled<Div>, public InteractiveElement<Div> {
 public:
  Div() = default;
  Div(Div&&) = default;
  Div& operator=(Div&&) = default;

  Interactivity& interactivity() { return interactivity_; }
  const Interactivity& interactivity() const { return interactivity_; }
  StyleRefinement& style() { return *interactivity_.base_style; }
  std::span<AnyElement> child_elements() { return children_; }

  void extend(std::span<AnyElement> items);

  Stateful<Div> id(ElementId element_id) && {
    interactivity_.element_id = std::move(element_id);
    return Stateful<Div>(std::move(*this));
  }
  Div& id(ElementId element_id) & {
    interactivity_.element_id = std::move(element_id);
    return *this;
  }
  // Called every prepaint with where the children were placed.
  Div& on_children_prepainted(ChildBoundsListener listener) & {
    child_bounds_listener_ = std::move(listener);
    return *this;
  }
  Div&& on_children_prepainted(ChildBoundsListener listener) && {
    return std::move(on_children_prepainted(std::move(listener)));
  }

  // ---- element
  using RequestLayoutState = DivFrameState;
  using PrepaintState = std::optional<Hitbox>;
  std::optional<ElementId> id() const { return interactivity_.element_id; }
  std::pair<LayoutId, DivFrameState> request_layout(const std::optional<GlobalElementId>& global_id, Window& window,
                                                    App& app);
  std::optional<Hitbox> prepaint(const std::optional<GlobalElementId>& global_id, Bounds<Pixels> bounds,
                                 DivFrameState& state, Window& window, App& app);
  void paint(const std::optional<GlobalElementId>& global_id, Bounds<Pixels> bounds, DivFrameState& state,
             std::optional<Hitbox>& hitbox, Window& window, App& app);

 private:
  Interactivity interactivity_;
  std::vector<AnyElement> children_;
  ChildBoundsListener child_bounds_listener_;
};

inline Div div() { return Div(); }

}  // namespace duve
