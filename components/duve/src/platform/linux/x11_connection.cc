#include "platform/linux/x11_connection.h"

#include <cstdlib>
#include <cstring>

namespace duve::linux_platform {

xcb_connection_t* x11_connect(const std::string& display, int& screen_number) {
  screen_number = 0;
  return xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number);
}

util::Result<xcb_screen_t*> x11_screen(xcb_connection_t* connection, int number) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return util::fail("the X display has no screen {}", number);
  return screens.data;
}

xcb_atom_t x11_intern_atom(xcb_connection_t* connection, std::string_view name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.data()), nullptr);
  xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
  free(reply);
  return atom;
}

std::optional<X11Property> x11_read_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                             xcb_atom_t type, bool remove) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, remove ? 1 : 0, window, property, type, 0, UINT32_MAX / 4), nullptr);
  if (!reply) return std::nullopt;
  X11Property result;
  result.type = reply->type;
  result.format = reply->format;
  result.data.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
  free(reply);
  return result;
}

std::vector<xcb_atom_t> x11_atom_list(std::string_view data) {
  std::vector<xcb_atom_t> atoms(data.size() / sizeof(xcb_atom_t));
  std::memcpy(atoms.data(), data.data(), atoms.size() * sizeof(xcb_atom_t));
  return atoms;
}

void x11_answer_selection_request(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
                                  xcb_atom_t property) {
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  // Sent events are always 32 bytes long.
  char buffer[32] = {};
  std::memcpy(buffer, &notify, sizeof notify);
  xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
  xcb_flush(connection);
}

}  // namespace duve::linux_platform
