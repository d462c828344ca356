#include "root_view.h"

#include "duve/color.h"
#include "util/log.h"

namespace app {

using namespace duve;

std::pair<LayoutId, std::monostate> TitleCard::request_layout(const std::optional<GlobalElementId>&, Window& window,
                                                              App& app) {
  Style style;
  style.size = {relative(1.0f), relative(1.0f)};
  return {window.request_layout(style, {}, app), {}};
}

void TitleCard::paint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&, std::monostate&,
                      Window& window, App&) {
  window.paint_quad(fill(bounds, solid_background(rgb(0x1e2127))));
  TextStyle style = window.text_style();
  style.font_family = SharedString("Inter");
  style.color = rgb(0xd7dae0);
  Pixels font_size = px(28);
  std::vector<TextRun> runs{text_run_of(style, title.view().size())};
  ShapedLine line = window.text_system().shape_line(title, font_size, runs, std::nullopt);
  Pixels line_height = font_size * 1.4f;
  Point<Pixels> origin{bounds.origin.x + (bounds.size.width - line.width()) / 2.0f,
                       bounds.origin.y + (bounds.size.height - line_height) / 2.0f};
  if (auto painted = line.paint(origin, line_height, window); !painted) {
    QZ_ERROR("painting the title: {}", painted.error().to_string());
  }
}

}  // namespace app
