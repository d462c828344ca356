#include "debug_text.h"

#include <fmt/format.h>

#include "util/utf8.h"

namespace qz_agent {

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    auto d = util::utf8::decode(text);
    char32_t c = d.scalar;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(c));
        } else if (c == U'\uFFFD') {
          util::utf8::append(out, c);
        } else {
          out.append(text.substr(0, d.length));
        }
    }
    text.remove_prefix(d.length);
  }
  out += '"';
  return out;
}

std::string debug_optional(const std::optional<std::string>& text) {
  return text ? fmt::format("Some({})", debug_quoted(*text)) : std::string("None");
}

std::string debug_optional_name(std::optional<std::string_view> name) {
  return name ? fmt::format("Some({})", *name) : std::string("None");
}

}  // namespace qz_agent
