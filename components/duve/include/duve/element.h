#pragma once
// The element protocol: how a view's tree of elements becomes a laid-out,
// hit-testable, painted frame.
//
// Every frame each view builds its elements afresh. An element type `E`
// declares its two per-frame states and three phases, called in this order
// once per frame:
//
//   struct Swatch {
//     using RequestLayoutState = std::monostate;
//     using PrepaintState = std::monostate;
//     std::optional<ElementId> id() const { return std::nullopt; }
//     std::pair<LayoutId, RequestLayoutState> request_layout(const std::optional<GlobalElementId>&, Window&, App&);
//     PrepaintState prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, RequestLayoutState&, Window&, App&);
//     void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, RequestLayoutState&, PrepaintState&, Window&, App&);
//   };
//
// Parents hold children of any type as `AnyElement`: a handle into the
// frame's element arena, where `AnyElement::make` places the element wrapped
// in a `Drawable` that enforces the phase order and does the bookkeeping
// (element ids, dispatch nodes, bounds). Calling the phases out of order, or
// using a handle after its arena was cleared, ends the program.
//
// Main thread only, inside a window's draw.

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "duve/arena.h"
#include "duve/element_id.h"
#include "duve/focus.h"
#include "duve/fwd.h"
#include "duve/geometry.h"
#include "duve/layout.h"
#include "duve/type_id.h"
#include "util/fatal.h"

namespace duve {

template <class E>
concept Element = requires(E& e, const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds,
                           typename E::RequestLayoutState& layout_state, typename E::PrepaintState& prepaint_state,
                           Window& window, App& app) {
  { std::as_const(e).id() } -> std::convertible_to<std::optional<ElementId>>;
  {
    e.request_layout(id, window, app)
  } -> std::same_as<std::pair<LayoutId, typename E::RequestLayoutState>>;
  { e.prepaint(id, bounds, layout_state, window, app) } -> std::same_as<typename E::PrepaintState>;
  e.paint(id, bounds, layout_state, prepaint_state, window, app);
};

// The operations through which an `AnyElement` drives its `Drawable`.
class ElementObject {
 public:
  virtual ~ElementObject() = default;
  // The wrapped element and its type.
  virtual std::pair<void*, TypeId> inner_element() = 0;
  virtual LayoutId request_layout(Window& window, App& app) = 0;
  virtual void prepaint(Window& window, App& app) = 0;
  virtual void paint(Window& window, App& app) = 0;
  virtual Size<Pixels> layout_as_root(Size<AvailableSpace> available, Window& window, App& app) = 0;
};

// What `Drawable` needs of the window; defined with the window.
namespace element_detail {
void push_element_id(Window& window, const ElementId& id);
void pop_element_id(Window& window);
// The whole element id stack, frozen.
GlobalElementId global_element_id(const Window& window);
// The node's layout bounds moved by the current element offset.
Bounds<Pixels> element_bounds(Window& window, LayoutId id);
Size<Pixels> layout_size(Window& window, LayoutId id);
void compute_layout(Window& window, LayoutId id, Size<AvailableSpace> available, App& app);
size_t push_dispatch_node(Window& window);
void pop_dispatch_node(Window& window);
void set_active_dispatch_node(Window& window, size_t node);
std::optional<FocusId> window_focus(const Window& window);
std::optional<FocusHandle> focus_handle_for(App& app, FocusId id);
void push_absolute_offset(Window& window, Point<Pixels> origin);
void pop_element_offset(Window& window);
}  // namespace element_detail

template <Element E>
class Drawable final : public ElementObject {
 public:
  explicit Drawable(E element) : element_(std::move(element)) {}

  std::pair<void*, TypeId> inner_element() override { return {&element_, TypeId::of<E>()}; }

  LayoutId request_layout(Window& window, App& app) override {
    if (phase_ != Phase::Fresh) util::fatal("must call request_layout only once");
    std::optional<ElementId> id = element_.id();
    if (id) {
      element_detail::push_element_id(window, *id);
      global_id_ = element_detail::global_element_id(window);
    }
    auto [layout_id, state] = element_.request_layout(global_id_, window, app);
    if (id) element_detail::pop_element_id(window);
    layout_id_ = layout_id;
    request_layout_state_.emplace(std::move(state));
    phase_ = Phase::LayoutRequested;
    return layout_id;
  }

  Size<Pixels> layout_as_root(Size<AvailableSpace> available, Window& window, App& app) override {
    if (phase_ == Phase::Fresh) request_layout(window, app);
    switch (phase_) {
      case Phase::LayoutRequested:
        element_detail::compute_layout(window, layout_id_, available, app);
        break;
      case Phase::Measured:
        if (!(available_space_.width == available.width && available_space_.height == available.height)) {
          element_detail::compute_layout(window, layout_id_, available, app);
        }
        break;
      default:
        util::fatal("cannot measure after painting");
    }
    available_space_ = available;
    phase_ = Phase::Measured;
    return element_detail::layout_size(window, layout_id_);
  }

  void prepaint(Window& window, App& app) override {
    if (phase_ != Phase::LayoutRequested && phase_ != Phase::Measured) {
      util::fatal("must call request_layout before prepaint");
    }
    std::optional<ElementId> id = element_.id();
    if (id) element_detail::push_element_id(window, *id);
    bounds_ = element_detail::element_bounds(window, layout_id_);
    node_ = element_detail::push_dispatch_node(window);
    prepaint_state_.emplace(element_.prepaint(global_id_, bounds_, *request_layout_state_, window, app));
    element_detail::pop_dispatch_node(window);
    if (id) element_detail::pop_element_id(window);
    phase_ = Phase::Prepainted;
  }

  void paint(Window& window, App& app) override {
    if (phase_ != Phase::Prepainted) util::fatal("must call prepaint before paint");
    std::optional<ElementId> id = element_.id();
    if (id) element_detail::push_element_id(window, *id);
    element_detail::set_active_dispatch_node(window, node_);
    element_.paint(global_id_, bounds_, *request_layout_state_, *prepaint_state_, window, app);
    if (id) element_detail::pop_element_id(window);
    phase_ = Phase::Painted;
    request_layout_state_.reset();
    prepaint_state_.reset();
    global_id_.reset();
  }

 private:
  enum class Phase : uint8_t { Fresh, LayoutRequested, Measured, Prepainted, Painted };

  E element_;
  Phase phase_ = Phase::Fresh;
  LayoutId layout_id_;
  std::optional<GlobalElementId> global_id_;
  Size<AvailableSpace> available_space_;
  std::optional<typename E::RequestLayoutState> request_layout_state_;
  std::optional<typename E::PrepaintState> prepaint_state_;
  size_t node_ = 0;
  Bounds<Pixels> bounds_;
};

// A type-erased element living in the frame's element arena.
class AnyElement {
 public:
  // Places `element` in the arena in force on this thread (the application's
  // while a window draws).
  template <Element E>
  static AnyElement make(E element) {
    ElementArena& arena = current_element_arena();
    BorrowGuard guard(arena.flag);
    ArenaRef<ElementObject> object = arena.arena.alloc(Drawable<E>(std::move(element))).template as<ElementObject>();
    (void)object.get();  // the handle is checked once right away
    return AnyElement(std::move(object));
  }

  LayoutId request_layout(Window& window, App& app) { return object_->request_layout(window, app); }
  // A focus handle when the prepaint gave a window without focus one.
  std::optional<FocusHandle> prepaint(Window& window, App& app);
  void paint(Window& window, App& app) { object_->paint(window, app); }
  Size<Pixels> layout_as_root(Size<AvailableSpace> available, Window& window, App& app) {
    return object_->layout_as_root(available, window, app);
  }
  // Lays out with `available` and prepaints at `origin`, whatever offset is
  // current.
  std::optional<FocusHandle> prepaint_as_root(Point<Pixels> origin, Size<AvailableSpace> available, Window& window,
                                              App& app);

  // The wrapped element when it is an `E`.
  template <class E>
  E* downcast() {
    auto [element, type] = object_->inner_element();
    return type == TypeId::of<E>() ? static_cast<E*>(element) : nullptr;
  }

  // An `AnyElement` is an element too: it forwards to its handle.
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app) {
    return {request_layout(window, app), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, Window& window,
                          App& app) {
    (void)prepaint(window, app);
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window& window,
             App& app) {
    paint(window, app);
  }

 private:
  explicit AnyElement(ArenaRef<ElementObject> object) : object_(std::move(object)) {}
  ArenaRef<ElementObject> object_;
};

// Anything that turns into an element: elements themselves and views.
template <class T>
concept IntoAnyElement = requires(T&& t) {
  { into_any_element(std::forward<T>(t)) } -> std::same_as<AnyElement>;
};

inline AnyElement into_any_element(AnyElement element) { return element; }
// Text in the window's text style (defined with the text elements).
AnyElement into_any_element(SharedString text);
template <size_t N>
AnyElement into_any_element(const char (&text)[N]) {
  // Copied: the array need not outlive the frame.
  return into_any_element(SharedString(std::string_view(text)));
}

template <Element E>
  requires(!std::same_as<std::remove_cvref_t<E>, AnyElement>)
AnyElement into_any_element(E element) {
  return AnyElement::make(std::move(element));
}

// Lays out as an empty node and draws nothing.
struct Empty {
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app);
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, Window&, App&) {
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window&, App&) {}
};

// Elements with children: `Self` supplies `extend`.
template <class Self>
class ParentElement {
 public:
  template <class C>
  Self& child(C&& child) & {
    AnyElement element = into_any_element(std::forward<C>(child));
    self().extend(std::span<AnyElement>(&element, 1));
    return self();
  }
  template <class C>
  Self&& child(C&& c) && {
    return std::move(this->child(std::forward<C>(c)));
  }
  template <class Range>
  Self& children(Range&& range) & {
    std::vector<AnyElement> elements;
    for (auto&& c : range) elements.push_back(into_any_element(std::forward<decltype(c)>(c)));
    self().extend(std::span<AnyElement>(elements));
    return self();
  }
  template <class Range>
  Self&& children(Range&& range) && {
    return std::move(this->children(std::forward<Range>(range)));
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

// A one-shot component: `T::render(Window&, App&)` consumes it once and
// returns its element. The component has no id of its own; its type name is
// pushed as an id around its steps so that what it renders keeps stable ids.
template <class T>
class Component {
 public:
  explicit Component(T value) : value_(std::move(value)) {}

  using RequestLayoutState = AnyElement;
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return std::nullopt; }

  std::pair<LayoutId, AnyElement> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app) {
    if (!value_) util::fatal("a component renders once");
    element_detail::push_element_id(window, type_id());
    T value = std::move(*value_);
    value_.reset();
    AnyElement element = into_any_element(std::move(value).render(window, app));
    LayoutId layout_id = element.request_layout(window, app);
    element_detail::pop_element_id(window);
    return {layout_id, std::move(element)};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, AnyElement& element, Window& window,
                          App& app) {
    element_detail::push_element_id(window, type_id());
    (void)element.prepaint(window, app);
    element_detail::pop_element_id(window);
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, AnyElement& element, std::monostate&,
             Window& window, App& app) {
    element_detail::push_element_id(window, type_id());
    element.paint(window, app);
    element_detail::pop_element_id(window);
  }

 private:
  static ElementId type_id() { return ElementId(SharedString::from_static(type_name<T>())); }
  std::optional<T> value_;
};

}  // namespace duve
