#include "settings/enum_table.h"

namespace qz_settings {

std::string expected_names_text(const std::string_view* names, size_t count) {
  std::string out;
  if (count == 0) return "nothing";
  if (count == 1) return "`" + std::string(names[0]) + "`";
  if (count == 2) return "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  out = "one of ";
  for (size_t i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

}  // namespace qz_settings
