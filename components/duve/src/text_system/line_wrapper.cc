#include "duve/text_system/line_wrapper.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "duve/text_system/platform_text_system.h"
#include "duve/text_system/text_system.h"
#include "util/utf8.h"

namespace duve {

LineWrapper::LineWrapper(FontId font_id, Pixels font_size, std::shared_ptr<PlatformTextSystem> platform)
    : platform_(std::move(platform)), font_id_(font_id), font_size_(font_size) {}

bool LineWrapper::is_word_char(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
  // Latin-1 letters (with × and ÷), Latin Extended-A and B, combining
  // diacritical marks, Cyrillic, Latin Extended Additional.
  if ((c >= 0xC0 && c <= 0x24F) || (c >= 0x300 && c <= 0x36F) || (c >= 0x400 && c <= 0x4FF) ||
      (c >= 0x1E00 && c <= 0x1EFF)) {
    return true;
  }
  switch (c) {
    case U'-':
    case U'_':
    case U'.':
    case U'\'':
    case U'$':
    case U'%':
    case U'#':
    case U'^':
    case U'~':
    case U',':
    case U'=':
    case U':':
    case U'@':
    case U'\u22EF':
      return true;
    default:
      return false;
  }
}

Pixels LineWrapper::char_width(char32_t c) {
  if (c < 128) {
    auto& slot = ascii_widths_[c];
    if (!slot) slot = compute_width_for_char(c);
    return *slot;
  }
  if (auto it = other_widths_.find(c); it != other_widths_.end()) return it->second;
  Pixels width = compute_width_for_char(c);
  other_widths_.emplace(c, width);
  return width;
}

Pixels LineWrapper::compute_width_for_char(char32_t c) const {
  std::string text;
  util::utf8::append(text, c);
  FontRun run{.len = text.size(), .font_id = font_id_, .padded = false};
  return platform_->layout_line(text, font_size_, std::span(&run, 1)).width;
}

std::optional<size_t> LineWrapper::should_truncate_line(std::string_view line, Pixels width,
                                                        std::string_view truncation, TruncateFrom from) {
  Pixels truncation_width = px(0);
  for (size_t i = 0; i < truncation.size();) {
    auto d = util::utf8::decode(truncation.substr(i));
    truncation_width += char_width(d.scalar);
    i += d.length;
  }

  Pixels running = px(0);
  size_t cut = 0;
  auto step = [&](size_t index, char32_t c) {
    if (running + truncation_width < width) cut = index;
    running += char_width(c);
    // A line is cut only when it overflows by a whole pixel.
    return std::floor(running.value) > width.value;
  };

  if (from == TruncateFrom::End) {
    for (size_t i = 0; i < line.size();) {
      auto d = util::utf8::decode(line.substr(i));
      if (step(i, d.scalar)) return cut;
      i += d.length;
    }
  } else {
    // Decoded forward so that invalid bytes split exactly as they do above.
    std::vector<std::pair<size_t, char32_t>> chars;
    for (size_t i = 0; i < line.size();) {
      auto d = util::utf8::decode(line.substr(i));
      chars.emplace_back(i, d.scalar);
      i += d.length;
    }
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
      if (step(it->first, it->second)) return cut;
    }
  }
  return std::nullopt;
}

TruncatedLine LineWrapper::truncate_line(SharedString line, Pixels width, std::string_view truncation,
                                         std::vector<TextRun> runs, TruncateFrom from) {
  auto cut = should_truncate_line(line.view(), width, truncation, from);
  if (!cut) return TruncatedLine{std::move(line), std::move(runs), false};

  std::string text;
  std::string_view view = line.view();
  if (from == TruncateFrom::End) {
    text.reserve(*cut + truncation.size());
    text.append(view.substr(0, *cut));
    text.append(truncation);
  } else {
    size_t after = *cut < view.size() ? *cut + util::utf8::decode(view.substr(*cut)).length : view.size();
    text.reserve(truncation.size() + view.size() - after);
    text.append(truncation);
    text.append(view.substr(after));
  }

  size_t kept = text.size() - truncation.size();
  if (from == TruncateFrom::End) {
    for (size_t i = 0; i < runs.size(); ++i) {
      if (runs[i].len <= kept) {
        kept -= runs[i].len;
        continue;
      }
      runs[i].len = kept + truncation.size();
      runs.resize(i + 1);
      break;
    }
  } else {
    for (size_t i = runs.size(); i-- > 0;) {
      if (runs[i].len <= kept) {
        kept -= runs[i].len;
        continue;
      }
      runs[i].len = kept + truncation.size();
      runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  return TruncatedLine{SharedString(std::move(text)), std::move(runs), true};
}

LineWrapperHandle::LineWrapperHandle(std::unique_ptr<LineWrapper> wrapper, std::shared_ptr<TextSystem> text_system)
    : wrapper_(std::move(wrapper)), text_system_(std::move(text_system)) {}

LineWrapperHandle::~LineWrapperHandle() {
  if (wrapper_) text_system_->return_wrapper(std::move(wrapper_));
}

}  // namespace duve
