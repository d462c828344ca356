#pragma once
// A compiled highlight query with what the core leaves to its user: the
// roles of its capture names, the text predicates of each pattern and the
// properties patterns set.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "util/error.h"

namespace qz_syntax {

class Regex;

struct TextPredicate {
  enum class Kind { Eq, Match, AnyOf };
  Kind kind = Kind::Eq;
  bool negated = false;
  uint32_t capture = 0;
  std::optional<uint32_t> other_capture;  // #eq? between two captures
  std::vector<std::string> values;        // #eq? literal, #any-of? list
  std::shared_ptr<const Regex> regex;     // #match?
};

struct PatternInfo {
  std::vector<TextPredicate> predicates;
  std::optional<std::string> injection_language;  // #set! injection.language
  bool injection_combined = false;
  bool injection_include_children = false;
  bool local_scope_inherits = true;
  bool non_local = false;  // #is-not? local
};

// What a capture name means to the highlighter.
struct CaptureRole {
  int highlight = -1;  // index into the highlight names, or -1
  enum class Special { None, InjectionContent, InjectionLanguage, LocalScope, LocalDefinition, LocalReference };
  Special special = Special::None;
};

// The highlight names, in order; a capture resolves to the longest of them
// that is a dot-separated prefix of its name.
const std::vector<std::string_view>& highlight_names();
int resolve_highlight(std::string_view capture_name);

class QueryProgram {
 public:
  // The three texts are concatenated in this order into one query.
  static util::Result<std::unique_ptr<QueryProgram>> compile(const TSLanguage* language, std::string_view injections,
                                                             std::string_view locals, std::string_view highlights);
  ~QueryProgram();
  QueryProgram(const QueryProgram&) = delete;
  QueryProgram& operator=(const QueryProgram&) = delete;

  const TSQuery* query() const { return query_; }
  uint32_t locals_start() const { return locals_start_; }
  uint32_t highlights_start() const { return highlights_start_; }
  const CaptureRole& role(uint32_t capture) const { return roles_[capture]; }
  const PatternInfo& pattern(uint32_t index) const { return patterns_[index]; }
  bool has_injections() const { return locals_start_ > 0; }

  // Whether the match's text predicates hold over `source`.
  bool satisfies(const TSQueryMatch& match, std::string_view source) const;

 private:
  QueryProgram() = default;
  util::Result<void> read_patterns();

  TSQuery* query_ = nullptr;
  uint32_t locals_start_ = 0;
  uint32_t highlights_start_ = 0;
  std::vector<CaptureRole> roles_;
  std::vector<PatternInfo> patterns_;
};

inline std::string_view node_text(TSNode node, std::string_view source) {
  const uint32_t start = ts_node_start_byte(node);
  const uint32_t end = ts_node_end_byte(node);
  if (start >= source.size() || end <= start) return {};
  return source.substr(start, std::min<size_t>(end, source.size()) - start);
}

}  // namespace qz_syntax
