#pragma once
// Finding the link under a grid cell: an OSC 8 hyperlink, a URL, or a file
// path with an optional line and column (compiler errors, tracebacks, test
// output), with the range of cells it covers.
//
// Detection reads one logical line (plus URLs a program broke over several
// rows by hand) and must run with the emulator lock held; the path patterns
// stop at a time budget so the reader thread is never held up for long.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qz_terminal_core/term/regex.h"
#include "qz_terminal_core/term/term.h"

namespace qz_terminal_core {

class RegexSearches {
 public:
  // Extra path patterns first, then the built-in ones; a budget of 0 turns
  // path detection off (URLs and OSC 8 links are still found). Patterns that
  // do not compile are left out.
  RegexSearches(const std::vector<std::string>& extra_path_patterns, uint64_t budget_ms);

  const std::vector<term::Regex>& path_patterns() const { return paths_; }
  const std::optional<term::Regex>& url() const { return url_; }
  std::chrono::milliseconds budget() const { return budget_; }

 private:
  std::vector<term::Regex> paths_;
  std::optional<term::Regex> url_;
  std::chrono::milliseconds budget_;
};

struct HyperlinkMatch {
  enum class Kind : uint8_t { Url, Path };
  Kind kind = Kind::Url;
  // The URL (for an OSC 8 link: its URI, whatever the visible text) or path.
  std::string text;
  std::optional<uint32_t> line;
  std::optional<uint32_t> column;
  term::Point start;
  term::Point end;

  bool same_link(const HyperlinkMatch& o) const { return text == o.text && start == o.start && end == o.end; }
};

struct FileTarget {
  std::string path;
  std::optional<uint32_t> line;
  std::optional<uint32_t> column;
};

// The link covering `point`, if any. The caller holds the emulator lock.
std::optional<HyperlinkMatch> find_from_grid_point(const term::Term& term, term::Point point,
                                                   const RegexSearches& searches);

// A local file URI ("file://" with an empty or "localhost" host) as a path
// with an optional ":line[:column]" suffix, percent-decoded.
std::optional<FileTarget> file_uri_target(std::string_view text);

// Cut at the first closing bracket that has no opening partner.
std::string_view trim_unbalanced_brackets(std::string_view text);
// An unsigned 32-bit decimal, a leading '+' allowed.
std::optional<uint32_t> capture_u32(std::string_view text);
bool url_continuation_token_looks_urlish(std::string_view token, std::string_view url);
std::string_view first_url_continuation_token(std::string_view text);

// What a command-click opens.
struct NavigationTarget {
  enum class Kind : uint8_t { Url, Path };
  Kind kind = Kind::Url;
  std::string text;
  // For a path: the working directory of the foreground process when found.
  std::optional<std::filesystem::path> working_directory;
  std::optional<uint32_t> line;
  std::optional<uint32_t> column;
  bool operator==(const NavigationTarget&) const = default;
};

// Whether a target may be opened: http, https and mailto URLs, and paths
// that resolve (symbolic links followed) inside the workspace. Anything a
// program prints could otherwise make a click launch an arbitrary scheme
// handler or open a file elsewhere on the machine.
bool may_open(const NavigationTarget& target, const std::optional<std::filesystem::path>& workspace_root);

}  // namespace qz_terminal_core
