// The window's pending request to scroll a rectangle into view.

#include <utility>

#include "duve/window.h"

namespace duve {

void Window::request_autoscroll(Bounds<Pixels> bounds) { pending_autoscroll_ = bounds; }

std::optional<Bounds<Pixels>> Window::take_autoscroll_request() {
  return std::exchange(pending_autoscroll_, std::nullopt);
}

}  // namespace duve
