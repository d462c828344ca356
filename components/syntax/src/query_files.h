#pragma once
// The query texts compiled into the program, by name ("rust/highlights.scm").

#include <span>
#include <string_view>

namespace qz_syntax {

struct QueryFile {
  std::string_view name;
  std::string_view text;
};

// Sorted by name.
const std::span<const QueryFile> query_files();

}  // namespace qz_syntax
