#pragma once
// Views: entities whose type renders an element tree.
//
// A view type `V` has `render(Window&, Context<V>&)` returning anything that
// turns into an element. An `Entity<V>` of such a type is itself an element
// (through `AnyView`), so views nest:
//
//   struct Counter {
//     int count = 0;
//     AnyElement render(Window& window, Context<Counter>& cx);
//   };
//   parent.child(counter_entity);
//
// Main thread only.

#include <utility>

#include "duve/any_view.h"
#include "duve/app.h"
#include "duve/perf_debug.h"

namespace duve {

template <class V>
concept Render = requires(V& view, Window& window, Context<V>& cx) {
  { into_any_element(view.render(window, cx)) } -> std::same_as<AnyElement>;
};

// Renders a view of type V: one update of its entity.
template <class V>
AnyElement render_view(const AnyEntity& view, Window& window, App& app) {
  if (view.entity_type() != TypeId::of<V>()) util::fatal("view rendered with the wrong type");
  Entity<V> entity(view);
  return app.update_entity(entity, [&](V& state, Context<V>& cx) { return into_any_element(state.render(window, cx)); });
}

template <class V>
AnyView AnyView::from(const Entity<V>& view) {
  perf_debug::register_entity_type(view.entity_id(), type_name<V>());
  return AnyView(view, &render_view<V>);
}

template <Render V>
AnyElement into_any_element(const Entity<V>& view) {
  return into_any_element(AnyView::from(view));
}

// A view that renders nothing.
struct EmptyView {
  Empty render(Window&, Context<EmptyView>&) { return {}; }
};

}  // namespace duve
