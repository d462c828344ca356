#include "platform/linux/x11_selection.h"

#include <cstdlib>
#include <cstring>

namespace duve::linux_platform {
namespace {

constexpr uint8_t event_type(const xcb_generic_event_t& event) { return event.response_type & 0x7f; }

}  // namespace

std::optional<X11Selection::Property> X11Selection::take_property(xcb_atom_t property) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 1, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
      nullptr);
  if (!reply) return std::nullopt;
  Property result;
  result.type = reply->type;
  auto* value = static_cast<const char*>(xcb_get_property_value(reply));
  result.data.assign(value, xcb_get_property_value_length(reply));
  free(reply);
  return result;
}

std::optional<std::string> X11Selection::fetch(xcb_atom_t target) {
  if (target == XCB_NONE || broken()) return std::nullopt;
  // Whatever an earlier, abandoned read left behind must not be taken for
  // this answer.
  xcb_delete_property(connection_, window_, receive_property_);
  xcb_convert_selection(connection_, window_, clipboard_, target, receive_property_, XCB_CURRENT_TIME);
  X11Event answer = wait_for(
      [&](const xcb_generic_event_t& e) {
        if (event_type(e) != XCB_SELECTION_NOTIFY) return false;
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
        return notify.requestor == window_ && notify.selection == clipboard_ && notify.target == target;
      },
      Clock::now() + options_.reply_timeout);
  if (!answer) return std::nullopt;
  const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(*answer);
  if (notify.property == XCB_NONE) return std::nullopt;

  std::optional<Property> property = take_property(notify.property);
  if (!property) return std::nullopt;
  if (property->type != incr_) return std::move(property->data);

  // Incremental: deleting the property (done by taking it) asks for the next
  // piece; an empty piece ends the transfer.
  std::string data;
  for (;;) {
    X11Event piece = wait_for(
        [&](const xcb_generic_event_t& e) {
          if (event_type(e) != XCB_PROPERTY_NOTIFY) return false;
          const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(e);
          return n.window == window_ && n.atom == notify.property && n.state == XCB_PROPERTY_NEW_VALUE;
        },
        Clock::now() + options_.reply_timeout);
    if (!piece) return std::nullopt;
    std::optional<Property> next = take_property(notify.property);
    if (!next) return std::nullopt;
    if (next->data.empty()) return data;
    data += next->data;
  }
}

std::optional<std::vector<xcb_atom_t>> X11Selection::fetch_targets() {
  std::optional<std::string> data = fetch(targets_);
  if (!data) return std::nullopt;
  std::vector<xcb_atom_t> targets(data->size() / sizeof(xcb_atom_t));
  std::memcpy(targets.data(), data->data(), targets.size() * sizeof(xcb_atom_t));
  return targets;
}

}  // namespace duve::linux_platform
