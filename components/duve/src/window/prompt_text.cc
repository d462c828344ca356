#include "duve/window/prompt_text.h"

#include <span>

#include "duve/element.h"
#include "util/result_ext.h"

namespace duve {

PromptText::PromptText(std::string_view text, const TextStyle& style, Pixels wrap_width, Style node, Window& window,
                       App& app) {
  Pixels rem = window.rem_size();
  TextRun run = text_run_of(style, text.size());
  lines_ = window.text_system().shape_text(SharedString(text), style.font_size.to_pixels(rem),
                                           std::span(&run, 1), wrap_width, std::nullopt);
  line_height_ = style.line_height_in_pixels(rem);
  size_ = {px(0), px(0)};
  for (const WrappedLine& line : lines_) {
    Size<Pixels> rows = line.size(line_height_);
    size_.width = max_of(size_.width, rows.width);
    size_.height = size_.height + rows.height;
  }
  clips_ = node.overflow.x == Overflow::Hidden || node.overflow.y == Overflow::Hidden;
  node.size = {size_.width, size_.height};
  node_ = window.request_layout(node, {}, app);
}

void PromptText::paint(Window& window) const {
  Bounds<Pixels> bounds = element_detail::element_bounds(window, node_);
  std::optional<ContentMask<Pixels>> mask;
  if (clips_) mask = ContentMask<Pixels>{bounds};
  window.with_content_mask(mask, [&] {
    Point<Pixels> origin = bounds.origin;
    for (const WrappedLine& line : lines_) {
      util::log_err(line.paint(origin, line_height_, TextAlign::Left, std::nullopt, window));
      origin.y = origin.y + line.size(line_height_).height;
    }
  });
}

}  // namespace duve
