#pragma once
// The xcb steps the platform layer's X clients share: connecting, finding
// the screen, naming atoms, reading properties and answering selection
// requests.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace duve::linux_platform {

// Connects to `display` (empty: the DISPLAY variable) and sets
// `screen_number` to its default screen. The connection comes back even when
// it failed (`xcb_connection_has_error` tells) since xcb wants it
// disconnected either way.
xcb_connection_t* x11_connect(const std::string& display, int& screen_number);

// The screen numbered `number` of the connection's display.
util::Result<xcb_screen_t*> x11_screen(xcb_connection_t* connection, int number);

// The atom called `name`, made if the server has none yet; XCB_NONE when the
// server does not answer.
xcb_atom_t x11_intern_atom(xcb_connection_t* connection, std::string_view name);

// A window property's value as the server holds it.
struct X11Property {
  xcb_atom_t type = XCB_NONE;
  uint8_t format = 0;
  std::string data;
};

// The whole of `property` on `window` if its type is `type`, or whatever
// its type with XCB_GET_PROPERTY_TYPE_ANY (of another type: that type and no
// data). Deleted once read when `remove` is set; none when the server does
// not answer.
std::optional<X11Property> x11_read_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                             xcb_atom_t type, bool remove);

// The atoms a list of them (a format-32 property value) holds.
std::vector<xcb_atom_t> x11_atom_list(std::string_view data);

// Answers a selection request: the data is in `property` of the requestor,
// or none could be given when it is XCB_NONE.
void x11_answer_selection_request(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
                                  xcb_atom_t property);

// An event's type, without the bit that marks events sent by other clients.
constexpr uint8_t x11_event_type(const xcb_generic_event_t& event) { return event.response_type & 0x7f; }

}  // namespace duve::linux_platform
