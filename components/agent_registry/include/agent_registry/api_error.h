#pragma once
// The error value in which the agent registry and the send lanes report a
// failure to the local API: a snake_case `code` ("not_found",
// "validation_failed", "conflict", "idempotency_conflict") and a message. The
// local API passes both on unchanged in its JSON error answer.

#include <string>

#include <fmt/format.h>

namespace agent_registry {

struct ApiError {
  std::string code;
  std::string message;

  bool operator==(const ApiError&) const = default;
};

}  // namespace agent_registry

template <>
struct fmt::formatter<agent_registry::ApiError> : fmt::formatter<std::string_view> {
  auto format(const agent_registry::ApiError& e, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}: {}", e.code, e.message);
  }
};
