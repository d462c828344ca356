#pragma once
// The names a keymap is compiled from (rules, model, layouts, variants,
// options), and the layout identity of one of its layouts.
//
// An X server publishes the names of its keymap in the root window's
// "_XKB_RULES_NAMES" property: five NUL-terminated strings, the layout and
// variant fields being comma-separated lists with one entry per layout
// ("us,ru" and ",phonetic").
//
//   XkbRuleNames names = parse_xkb_rules_names(property_bytes);
//   layout_id(names, 1);   // "ru(phonetic)"

#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"

namespace duve::linux_platform {

struct XkbRuleNames {
  std::string rules;
  std::string model;
  std::string layout;
  std::string variant;
  std::string options;

  bool operator==(const XkbRuleNames&) const = default;
};

// Missing fields stay empty.
XkbRuleNames parse_xkb_rules_names(std::string_view property);

// The names the X server's keymap was compiled from, read from its root
// window (`display` empty: the DISPLAY variable). Fails when the display
// cannot be reached or publishes no names.
util::Result<XkbRuleNames> read_server_rule_names(const std::string& display);

// The id of layout `index`: its name, with its variant in parentheses when it
// has one ("de", "de(nodeadkeys)"); empty when the names list no such layout.
std::string layout_id(const XkbRuleNames& names, uint32_t index);

}  // namespace duve::linux_platform
