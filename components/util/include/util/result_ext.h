#pragma once
// Letting best-effort work fail without stopping anything.
//
// Code that can do nothing useful with a failure logs it and moves on:
//
//   util::log_err(save_snapshot(path));              // Error level
//   auto port = util::log_with_level(read_port(), util::log::Level::Warn);
//
// The record carries the caller's location, so the log line's target names
// the component and module that dropped the error.

#include <expected>
#include <optional>
#include <source_location>
#include <type_traits>

#include "util/error.h"
#include "util/log.h"

namespace util {

// Logs `error` (its message and chain of causes) at Error level with the
// target derived from the caller's file.
void log_error_with_caller(const std::source_location& caller, const Error& error);
void log_with_caller(log::Level level, const std::source_location& caller, const Error& error);

namespace detail {
template <class E>
const Error& as_error(const E& e) {
  if constexpr (std::is_same_v<E, Error>) {
    return e;
  } else {
    return e.error;
  }
}
}  // namespace detail

// The success value, or nothing after logging the failure at `level`.
template <class T, class E>
auto log_with_level(std::expected<T, E>&& result, log::Level level,
                    std::source_location caller = std::source_location::current()) {
  if constexpr (std::is_void_v<T>) {
    if (!result) log_with_caller(level, caller, detail::as_error(result.error()));
    return result.has_value();
  } else {
    if (!result) {
      log_with_caller(level, caller, detail::as_error(result.error()));
      return std::optional<T>();
    }
    return std::optional<T>(std::move(*result));
  }
}

// `log_with_level` at Error level.
template <class T, class E>
auto log_err(std::expected<T, E>&& result, std::source_location caller = std::source_location::current()) {
  return log_with_level(std::move(result), log::Level::Error, caller);
}

}  // namespace util
