#pragma once
// Reading environment variables. The views point into the process
// environment: copy them before anything may call setenv.
//
//   auto shell = util::env::non_empty("SHELL").value_or("/bin/sh");

#include <optional>
#include <string_view>

namespace util::env {

// The value when the variable is set, empty or not.
std::optional<std::string_view> get(const char* name);
// As `get`, but a value that is not valid UTF-8 counts as unset.
std::optional<std::string_view> get_utf8(const char* name);
// The value when the variable is set to something other than "".
std::optional<std::string_view> non_empty(const char* name);

}  // namespace util::env
