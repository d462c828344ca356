#pragma once
// The X resource database of a display (the RESOURCE_MANAGER property of the
// root window, where desktops publish settings such as `Xft.dpi`), read once
// and then watched: a thread of this object's own, on a connection of its
// own, reports every change.
//
//   auto watcher = QZ_TRY(X11ResourceWatcher::connect("", [](auto resources) { ... }));
//   float scale = choose_content_scale({.resources = watcher->initial()});
//
// `on_change` runs on the watcher's thread with the new database (none when
// the property was removed); dropping the watcher stops the thread first.

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "util/error.h"

namespace duve::linux_platform {

class X11ResourceWatcher {
 public:
  using OnChange = std::move_only_function<void(std::optional<std::string>)>;

  // `display` empty: the DISPLAY variable.
  static util::Result<std::unique_ptr<X11ResourceWatcher>> connect(const std::string& display, OnChange on_change);
  ~X11ResourceWatcher();
  X11ResourceWatcher(const X11ResourceWatcher&) = delete;
  X11ResourceWatcher& operator=(const X11ResourceWatcher&) = delete;

  // The database as it was when connecting.
  const std::optional<std::string>& initial() const { return initial_; }

 private:
  X11ResourceWatcher(xcb_connection_t* connection, OnChange on_change);
  std::optional<std::string> read();
  void run();

  xcb_connection_t* connection_;
  OnChange on_change_;
  xcb_window_t root_ = XCB_NONE;
  xcb_atom_t resource_manager_ = XCB_NONE;
  std::optional<std::string> initial_;
  int stop_fd_ = -1;
  std::thread thread_;
};

}  // namespace duve::linux_platform
