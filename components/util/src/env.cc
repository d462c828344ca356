#include "util/env.h"

#include <cstdlib>

#include "util/utf8.h"

namespace util::env {

std::optional<std::string_view> get(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

std::optional<std::string_view> get_utf8(const char* name) {
  auto value = get(name);
  if (!value || !utf8::is_valid(*value)) return std::nullopt;
  return value;
}

std::optional<std::string_view> non_empty(const char* name) {
  auto value = get(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace util::env
