#pragma once
// A compiled regular expression (PCRE2, UTF-8 with Unicode classes) for
// terminal search and link detection.
//
// Patterns use PCRE2 syntax: named groups `(?P<name>...)`, inline flags
// `(?i)` and `(?x)`. A `Regex` is immutable and may be shared between
// threads; each `find` uses its own match data.
//
//   auto re = QZ_TRY(term::Regex::compile("err(or)?", {.case_insensitive = true}));
//   if (auto m = re.find("An ERROR", 0)) ... m->start == 3

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace qz_terminal_core::term {

struct RegexOptions {
  bool case_insensitive = false;
};

struct RegexMatch {
  size_t start = 0;
  size_t end = 0;  // exclusive
  // Byte ranges of the capture groups (index 0 is the whole match); absent
  // for groups that took no part.
  std::vector<std::optional<std::pair<size_t, size_t>>> groups;
};

class Regex {
 public:
  static util::Result<Regex> compile(std::string_view pattern, RegexOptions options = {});

  // The first match starting at or after byte `offset`.
  std::optional<RegexMatch> find(std::string_view text, size_t offset) const;
  // Group number of a named group, or nothing when the pattern has none.
  std::optional<size_t> group_index(std::string_view name) const;
  const std::string& pattern() const { return pattern_; }

 private:
  struct Code;
  std::shared_ptr<const Code> code_;
  std::string pattern_;
};

}  // namespace qz_terminal_core::term
