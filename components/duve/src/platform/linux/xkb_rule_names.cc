#include "platform/linux/xkb_rule_names.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace duve::linux_platform {
namespace {

std::string_view list_entry(std::string_view list, uint32_t index) {
  size_t start = 0;
  for (uint32_t i = 0; i < index; ++i) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
  size_t end = list.find(',', start);
  return list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

XkbRuleNames parse_xkb_rules_names(std::string_view property) {
  XkbRuleNames names;
  std::string* fields[] = {&names.rules, &names.model, &names.layout, &names.variant, &names.options};
  size_t start = 0;
  for (std::string* field : fields) {
    if (start >= property.size()) break;
    size_t end = property.find('\0', start);
    if (end == std::string_view::npos) end = property.size();
    field->assign(property.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string layout_id(const XkbRuleNames& names, uint32_t index) {
  std::string_view layout = list_entry(names.layout, index);
  if (layout.empty()) return {};
  std::string id(layout);
  std::string_view variant = list_entry(names.variant, index);
  if (!variant.empty()) {
    id += '(';
    id += variant;
    id += ')';
  }
  return id;
}

util::Result<XkbRuleNames> read_server_rule_names(const std::string& display) {
  int screen_number = 0;
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
      xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number), xcb_disconnect);
  if (xcb_connection_has_error(connection.get()))
    return util::fail("failed to connect to the X display \"{}\"", display);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return util::fail("the X display has no screen {}", screen_number);

  constexpr std::string_view kName = "_XKB_RULES_NAMES";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection.get(), xcb_intern_atom(connection.get(), 1, kName.size(), kName.data()), nullptr);
  xcb_atom_t property = atom ? atom->atom : XCB_NONE;
  free(atom);
  if (property == XCB_NONE) return util::fail("the X display publishes no keymap names");
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection.get(), xcb_get_property(connection.get(), 0, screens.data->root, property, XCB_ATOM_STRING, 0, 1024),
      nullptr);
  if (!reply || reply->type != XCB_ATOM_STRING || reply->format != 8) {
    free(reply);
    return util::fail("the X display publishes no keymap names");
  }
  std::string_view value(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
  XkbRuleNames names = parse_xkb_rules_names(value);
  free(reply);
  return names;
}

}  // namespace duve::linux_platform
