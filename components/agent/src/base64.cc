#include "base64.h"

#include "util/base64.h"
#include "util/utf8.h"

namespace qz_agent {

std::optional<std::string> decode_source_payload(std::string_view text) {
  auto bytes = util::base64_decode(util::utf8::trim_whitespace(text));
  if (!bytes || !util::utf8::is_valid(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace qz_agent
