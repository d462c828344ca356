#include "util/error.h"

#include <cstring>

namespace util {

Error Error::from_errno(std::string_view what, int err) {
  Error e(fmt::format("{}: {}", what, std::strerror(err)));
  e.os_error_ = err;
  return e;
}

std::string Error::to_string() const { return fmt::format("{}", fmt::join(chain_, ": ")); }

}  // namespace util
