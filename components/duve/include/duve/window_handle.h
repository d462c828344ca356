#pragma once
// Handles of windows: the window's id in the application's window table and
// the type of its root view. They hold nothing alive; updating a window goes
// through the application (`App::update_window`), which answers
// "window not found" once the window is closed.
//
//   WindowHandle<Workspace> handle = app.open_window(options, build_root).value();
//   app.update_window(handle, [](Workspace& root, Window& window, Context<Workspace>& cx) { ... });
//
// Plain values: any thread.

#include <functional>

#include "duve/type_id.h"
#include "duve/window_id.h"

namespace duve {

struct AnyWindowHandle {
  WindowId id;
  TypeId root_type = TypeId::of<void>();

  WindowId window_id() const { return id; }
  friend bool operator==(const AnyWindowHandle& a, const AnyWindowHandle& b) { return a.id == b.id; }
};

template <class V>
struct WindowHandle : AnyWindowHandle {
  WindowHandle() : AnyWindowHandle{WindowId{}, TypeId::of<V>()} {}
  explicit WindowHandle(WindowId id) : AnyWindowHandle{id, TypeId::of<V>()} {}
};

}  // namespace duve
