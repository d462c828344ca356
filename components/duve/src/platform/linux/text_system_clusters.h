#pragma once
// Characters that must be shaped by one font: a base character with the
// marks, joiners, variation selectors and emoji modifiers that follow it. A
// font is chosen per cluster, so that an emoji sequence or an accented
// letter never splits across two fonts.

#include <cstddef>
#include <string_view>

namespace duve::linux_text {

struct Cluster {
  size_t start = 0;
  size_t end = 0;
  char32_t base = 0;
  // Drawn as a colour emoji: an emoji character, a sequence asking for emoji
  // presentation (U+FE0F, a keycap, a modifier) or a flag.
  bool emoji = false;
};

// Walks the clusters of `text` between byte offsets `start` and `end`.
class ClusterIterator {
 public:
  ClusterIterator(std::string_view text, size_t start, size_t end) : text_(text), position_(start), end_(end) {}

  bool next(Cluster& cluster);

 private:
  std::string_view text_;
  size_t position_;
  size_t end_;
};

// Characters with no glyph of their own: joiners, variation selectors, tags.
bool is_default_ignorable(char32_t c);

}  // namespace duve::linux_text
