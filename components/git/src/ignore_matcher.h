#pragma once
// A matcher for patterns in the gitignore format, rooted at one directory:
// "!" negates, a trailing "/" restricts to directories, a "/" at the start or
// in the middle anchors at the root, "*", "?", "[...]" and "**" have their
// gitignore meanings, and the last matching pattern decides. Used for
// `.worktreeinclude`, whose patterns select rather than ignore.

#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace qz_git {

class IgnoreMatcher {
 public:
  // Fails on the first malformed line (an unclosed "[" or a trailing "\").
  static util::Result<IgnoreMatcher> parse(std::string_view text);

  bool empty() const { return patterns_.empty(); }
  // Whether the last pattern matching `relative_path` ("/"-separated, no
  // leading "/") is a positive one.
  bool matched(std::string_view relative_path, bool is_dir) const;

 private:
  struct Pattern {
    std::string glob;
    bool negated = false;
    bool dir_only = false;
    bool anchored = false;  // matched against the whole path, else the last component
  };
  std::vector<Pattern> patterns_;
};

// gitignore-style glob match of a whole text: "*" and "?" stop at "/", "**"
// between slashes spans directories.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace qz_git
