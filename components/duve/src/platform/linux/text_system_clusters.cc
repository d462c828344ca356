#include "platform/linux/text_system_clusters.h"

#include <hb.h>

#include "util/utf8.h"

namespace duve::linux_text {
namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kTextPresentation = 0xFE0E;
constexpr char32_t kEmojiPresentation = 0xFE0F;
constexpr char32_t kKeycap = 0x20E3;

bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool is_emoji_modifier(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool is_variation_selector(char32_t c) { return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }
bool is_tag(char32_t c) { return c >= 0xE0020 && c <= 0xE007F; }

// Emoji shown in colour by default (the pictographic planes).
bool is_emoji_by_default(char32_t c) { return (c >= 0x1F000 && c <= 0x1FAFF) || is_regional_indicator(c); }

bool is_mark(char32_t c) {
  // Nothing below the combining diacritical marks is a mark.
  if (c < 0x300) return false;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool is_default_ignorable(char32_t c) {
  return c == kZeroWidthJoiner || c == 0x200C || is_variation_selector(c) || is_tag(c);
}

bool ClusterIterator::next(Cluster& cluster) {
  if (position_ >= end_) return false;
  auto decode = [&](size_t at) { return util::utf8::decode(text_.substr(at, end_ - at)); };

  auto first = decode(position_);
  cluster.start = position_;
  cluster.base = first.scalar;
  bool emoji = is_emoji_by_default(first.scalar);
  bool text_presentation = false;
  size_t at = position_ + first.length;
  bool joined_flag = false;

  while (at < end_) {
    auto d = decode(at);
    char32_t c = d.scalar;
    if (c == kZeroWidthJoiner) {
      at += d.length;
      // The joiner glues the next character to the cluster.
      if (at < end_) at += decode(at).length;
      continue;
    }
    if (c == kEmojiPresentation || c == kKeycap || is_emoji_modifier(c)) {
      emoji = true;
    } else if (c == kTextPresentation) {
      text_presentation = true;
    } else if (is_regional_indicator(first.scalar) && is_regional_indicator(c) && !joined_flag) {
      joined_flag = true;
    } else if (!is_variation_selector(c) && !is_tag(c) && !is_mark(c)) {
      break;
    }
    at += d.length;
  }

  cluster.end = at;
  cluster.emoji = emoji && !text_presentation;
  position_ = at;
  return true;
}

}  // namespace duve::linux_text
