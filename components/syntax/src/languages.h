#pragma once
// The grammar and the query texts of each canonical language key.

#include <optional>
#include <string>
#include <string_view>

#include <tree_sitter/api.h>

namespace qz_syntax {

struct LanguageSource {
  const TSLanguage* language = nullptr;
  std::string injections;
  std::string locals;
  std::string highlights;
};

// Nothing for a key without a grammar. The concatenated texts are built once
// and kept for the life of the process.
std::optional<LanguageSource> language_source(std::string_view key);

}  // namespace qz_syntax
