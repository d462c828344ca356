#pragma once
// The error of the embedding component: one message, shown as
// "embedding model error: <message>".

#include <expected>
#include <string>

#include "util/error.h"

namespace qz_embeddings {

struct EmbedError {
  std::string message;

  std::string to_string() const { return "embedding model error: " + message; }
  operator util::Error() const { return util::Error(to_string()); }
  bool operator==(const EmbedError&) const = default;
};

template <class T>
using EmbedResult = std::expected<T, EmbedError>;

inline std::unexpected<EmbedError> embed_fail(std::string message) {
  return std::unexpected(EmbedError{std::move(message)});
}

}  // namespace qz_embeddings
