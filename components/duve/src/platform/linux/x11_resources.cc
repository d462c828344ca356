#include "platform/linux/x11_resources.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/x11_connection.h"
#include "util/log.h"

namespace duve::linux_platform {

X11ResourceWatcher::X11ResourceWatcher(xcb_connection_t* connection, OnChange on_change)
    : connection_(connection), on_change_(std::move(on_change)), stop_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

X11ResourceWatcher::~X11ResourceWatcher() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(stop_fd_, &one, sizeof one);
    thread_.join();
  }
  if (stop_fd_ >= 0) ::close(stop_fd_);
  xcb_disconnect(connection_);
}

util::Result<std::unique_ptr<X11ResourceWatcher>> X11ResourceWatcher::connect(const std::string& display,
                                                                            OnChange on_change) {
  int screen_number = 0;
  xcb_connection_t* connection = x11_connect(display, screen_number);
  std::unique_ptr<X11ResourceWatcher> watcher(new X11ResourceWatcher(connection, std::move(on_change)));
  if (xcb_connection_has_error(connection)) return util::fail("failed to connect to the X display");
  if (watcher->stop_fd_ < 0) return util::fail(util::Error::from_errno("failed to create an eventfd", errno));

  xcb_screen_t* screen = QZ_TRY(x11_screen(connection, screen_number));
  watcher->root_ = screen->root;
  watcher->resource_manager_ = x11_intern_atom(connection, "RESOURCE_MANAGER");
  if (watcher->resource_manager_ == XCB_NONE) return util::fail("the X server did not name RESOURCE_MANAGER");

  // Listening first: a change made between the read and the watch is seen.
  uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection, watcher->root_, XCB_CW_EVENT_MASK, &mask);
  watcher->initial_ = watcher->read();
  if (xcb_connection_has_error(connection)) return util::fail("the connection to the X display broke");
  watcher->thread_ = std::thread([raw = watcher.get()] { raw->run(); });
  return watcher;
}

std::optional<std::string> X11ResourceWatcher::read() {
  std::optional<X11Property> property = x11_read_property(connection_, root_, resource_manager_, XCB_ATOM_STRING, false);
  if (!property || property->type != XCB_ATOM_STRING || property->format != 8) return std::nullopt;
  return std::move(property->data);
}

void X11ResourceWatcher::run() {
  for (;;) {
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if (x11_event_type(*event) == XCB_PROPERTY_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        changed |= notify->window == root_ && notify->atom == resource_manager_;
      }
      free(event);
    }
    if (xcb_connection_has_error(connection_)) {
      QZ_WARN("lost the X display; desktop settings are no longer followed");
      return;
    }
    // Several changes in a row are read once.
    if (changed) on_change_(read());
    pollfd fds[2] = {{stop_fd_, POLLIN, 0}, {xcb_get_file_descriptor(connection_), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
      QZ_ERROR("watching the X resource database: {}", std::strerror(errno));
      return;
    }
    if (fds[0].revents) return;
  }
}

}  // namespace duve::linux_platform
