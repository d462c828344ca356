#pragma once
// Glob patterns over branch names, shell syntax: `*` matches any run of
// characters including '/', `**` the same, `?` one character, `[a-z]` and
// `[!x]` (or `[^x]`) classes, `{a,b}` alternatives (nestable) and `\` escapes
// the next character. Case-sensitive; the whole name must match. Characters
// are Unicode scalar values.
//
//   auto glob = BranchGlob::compile("feature/*");
//   if (glob && glob->matches("feature/a/b")) ...

#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace qz_settings {

class BranchGlob {
 public:
  static util::Result<BranchGlob> compile(std::string_view pattern);

  bool matches(std::string_view name) const;

  // One element of a brace-free alternative.
  struct Piece {
    enum class Kind : uint8_t { Literal, AnyChar, Star, AnyDirs, Class };
    Kind kind = Kind::Literal;
    char32_t ch = 0;                                     // Literal
    std::vector<std::pair<char32_t, char32_t>> ranges;  // Class
    bool negated = false;                                // Class
  };

 private:
  // The pattern with its braces expanded: a name matches when any matches.
  std::vector<std::vector<Piece>> alternatives_;
};

}  // namespace qz_settings
