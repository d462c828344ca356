#pragma once
// Syntax highlighting: source text in, coloured lines out.
//
// The language comes from the file path (a code-fence hint becomes a
// placeholder path through `fake_path_for_language_hint`); the text is parsed
// with that language's grammar, its highlight queries run over the tree, and
// every highlighted range takes one colour of the syntax theme. Unknown
// languages come back as plain lines in the theme's text colour.
//
//   qz_syntax::SyntaxHighlighter highlighter;
//   auto lines = highlighter.highlight("src/main.rs", text, *qz_theme::active_syntax_theme());
//
// A `SyntaxHighlighter` owns a parser and query cursors: one thread uses it at
// a time. Configurations are shared process-wide (`cached_config`).

#include <memory>
#include <string_view>
#include <vector>

#include "duve/color.h"
#include "duve/shared_string.h"
#include "theme/theme.h"

namespace qz_syntax {

// One run of text in one colour; never holds a line break.
struct HighlightSpan {
  duve::SharedString text;
  duve::Hsla color;

  bool operator==(const HighlightSpan&) const = default;
};

using HighlightedLine = std::vector<HighlightSpan>;
// Line i holds the i-th piece of the text split at "\n".
using HighlightedLines = std::vector<HighlightedLine>;

// A language's grammar with its compiled queries, shared read-only.
struct HighlightConfiguration;

// The configuration of a language name (any alias), built on first use and
// kept for the process; nothing for an unknown name or when its queries fail
// to compile (a failure is reported once and remembered).
std::shared_ptr<const HighlightConfiguration> cached_config(std::string_view language_name);

// The text split at "\n", each non-empty piece one span of `color`.
HighlightedLines plain_text_lines(std::string_view text, duve::Hsla color);

class SyntaxHighlighter {
 public:
  SyntaxHighlighter();
  ~SyntaxHighlighter();
  SyntaxHighlighter(const SyntaxHighlighter&) = delete;
  SyntaxHighlighter& operator=(const SyntaxHighlighter&) = delete;

  HighlightedLines highlight(std::string_view path, std::string_view text, const qz_theme::SyntaxTheme& theme);
  // With a configuration already at hand (no injected languages).
  HighlightedLines highlight_with(const HighlightConfiguration& config, std::string_view text,
                                  const qz_theme::SyntaxTheme& theme);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qz_syntax
