#include "platform/linux/x11_selection.h"

#include <cstdlib>

#include "platform/linux/x11_connection.h"

namespace duve::linux_platform {

std::optional<X11Property> X11Selection::take_property(xcb_atom_t property) {
  return x11_read_property(connection_, window_, property, XCB_GET_PROPERTY_TYPE_ANY, true);
}

std::optional<std::string> X11Selection::fetch(xcb_atom_t target) {
  if (target == XCB_NONE || broken()) return std::nullopt;
  // Whatever an earlier, abandoned read left behind must not be taken for
  // this answer.
  xcb_delete_property(connection_, window_, receive_property_);
  xcb_convert_selection(connection_, window_, clipboard_, target, receive_property_, XCB_CURRENT_TIME);
  X11Event answer = wait_for_conversion(clipboard_, target, options_.reply_timeout);
  if (!answer) return std::nullopt;
  const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(*answer);
  if (notify.property == XCB_NONE) return std::nullopt;

  std::optional<X11Property> property = take_property(notify.property);
  if (!property) return std::nullopt;
  if (property->type != incr_) return std::move(property->data);

  // Incremental: deleting the property (done by taking it) asks for the next
  // piece; an empty piece ends the transfer.
  std::string data;
  for (;;) {
    X11Event piece = wait_for(
        [&](const xcb_generic_event_t& e) {
          if (x11_event_type(e) != XCB_PROPERTY_NOTIFY) return false;
          const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(e);
          return n.window == window_ && n.atom == notify.property && n.state == XCB_PROPERTY_NEW_VALUE;
        },
        Clock::now() + options_.reply_timeout);
    if (!piece) return std::nullopt;
    std::optional<X11Property> next = take_property(notify.property);
    if (!next) return std::nullopt;
    if (next->data.empty()) return data;
    data += next->data;
  }
}

std::optional<std::vector<xcb_atom_t>> X11Selection::fetch_targets() {
  std::optional<std::string> data = fetch(targets_);
  if (!data) return std::nullopt;
  return x11_atom_list(*data);
}

}  // namespace duve::linux_platform
