#pragma once
// A text inside a prompt's box: shaped in a text style and wrapped at a
// width while the box is laid out, given a layout node of exactly its size,
// and painted wherever layout put that node.
//
//   PromptText message(text, window.text_style(), inner_width, Style{}, window, app);
//   ... message.node() among the box's children ...
//   message.paint(window);  // while painting, after layout
//
// Built and painted within one frame. Main thread only.

#include <string_view>
#include <vector>

#include "duve/window.h"

namespace duve {

class PromptText {
 public:
  // Shapes `text` in `style` (its font size, line height and colour) and
  // requests `node` sized to the widest row by the rows. A node that hides
  // its overflow may end up narrower than the text; the text is then cut
  // at its edge.
  PromptText(std::string_view text, const TextStyle& style, Pixels wrap_width, Style node, Window& window, App& app);

  LayoutId node() const { return node_; }
  Size<Pixels> size() const { return size_; }

  // Paints the rows left-aligned from the node's top left corner.
  void paint(Window& window) const;

 private:
  std::vector<WrappedLine> lines_;
  Pixels line_height_;
  Size<Pixels> size_;
  bool clips_;
  LayoutId node_;
};

}  // namespace duve
