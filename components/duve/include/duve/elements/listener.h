#pragma once
// Binding a view's method as an element callback.
//
//   div().on_click(listener(cx, &Palette::confirm))
//
// The callback holds the view weakly: once the view is released it does
// nothing. Otherwise it runs the method as an update of the view (so the
// view's notifications and events are flushed when the outermost update
// ends). Main thread only.

#include <utility>

#include "duve/app.h"

namespace duve {

template <class V, class E>
auto listener(Context<V>& cx, void (V::*method)(const E&, Window&, Context<V>&)) {
  return [weak = cx.weak_entity(), method](const E& event, Window& window, App& app) {
    auto view = weak.upgrade();
    if (!view) return;
    app.update_entity(*view, [&](V& value, Context<V>& view_cx) { (value.*method)(event, window, view_cx); });
  };
}

}  // namespace duve
