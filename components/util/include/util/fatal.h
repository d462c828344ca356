#pragma once
// Invariant violations end the program.
//
// `fatal` is for states the code itself guarantees cannot happen (a double
// borrow, a stale handle, a phase called out of order). It prints the message
// exactly as given, with the caller's location, runs the crash hook the
// application installed (which logs it with a backtrace) and aborts. Outside
// failures (files, processes, peers) are never fatal: they are `util::Error`
// values.

#include <functional>
#include <source_location>
#include <string_view>

namespace util {

struct FatalInfo {
  std::string_view message;
  std::source_location location;
};

[[noreturn]] void fatal(std::string_view message, std::source_location location = std::source_location::current());

// Replaces the hook run by `fatal` before it aborts; the default writes the
// message and location to standard error. The hook must not return control
// to the failing code: `fatal` aborts right after it.
void set_fatal_hook(std::function<void(const FatalInfo&)> hook);

}  // namespace util
