#include "platform/linux/alerts_view.h"

#include <vector>

#include "duve/text_system/font.h"
#include "duve/window/prompt_surface.h"
#include "duve/window/prompt_text.h"
#include "util/result_ext.h"

namespace duve::linux_platform {

AlertView::AlertView(PromptLevel level, std::string message, std::optional<std::string> detail, AlertLayout layout,
                     FocusHandle focus)
    : level_(level),
      message_(std::move(message)),
      detail_(std::move(detail)),
      layout_(std::move(layout)),
      focus_(std::move(focus)) {}

void AlertView::respond(AlertResponse response, Context<AlertView>& cx) {
  if (answered_) return;
  answered_ = true;
  if (std::optional<size_t> index = alert_answer(response, layout_.buttons.size())) {
    cx.emit(PromptResponse{*index});
  } else {
    cx.emit(AlertDismissed{});
  }
}

namespace {

constexpr float kBoxWidthRems = 24.0f;
constexpr float kPaddingRems = 1.0f;

Hsla accent(PromptLevel level) {
  return level == PromptLevel::Critical ? Hsla{0.0f, 0.7f, 0.45f, 1.0f} : Hsla{0.6f, 0.75f, 0.5f, 1.0f};
}

void answer_alert(const WeakEntity<AlertView>& view, AlertResponse response, App& app) {
  if (auto strong = view.upgrade()) {
    app.update_entity(*strong, [&](AlertView& alert, Context<AlertView>& cx) { alert.respond(response, cx); });
  }
}

// What the alert's box holds: the message in bold, the detail below it, and
// the row of buttons, the first one at the right edge; Enter and Escape.
class AlertContent final : public PromptSurface::Content {
 public:
  AlertContent(WeakEntity<AlertView> view, const AlertView& alert)
      : view_(std::move(view)),
        level_(alert.level()),
        message_(alert.message()),
        detail_(alert.detail()),
        layout_(alert.layout()) {}

  LayoutId request_box_layout(std::vector<LayoutId>& buttons, Window& window, App& app) override {
    Pixels rem = window.rem_size();
    Pixels inner_width = rem * (kBoxWidthRems - 2 * kPaddingRems);
    TextStyle base = window.text_style();

    auto text_block = [&](const std::string& text, float font_size_rems, FontWeight weight) {
      TextStyle style = base;
      style.font_size = rems(font_size_rems);
      style.font_weight = weight;
      style.line_height = relative(1.4f);
      Style node;
      node.margin.bottom = rems(0.5f);
      texts_.emplace_back(text, style, inner_width, node, window, app);
    };
    text_block(message_, 1.0f, FontWeight::bold());
    if (detail_) text_block(*detail_, 0.875f, FontWeight::normal());
    std::vector<LayoutId> box_children;
    for (const PromptText& text : texts_) box_children.push_back(text.node());

    Pixels label_size = rem * 0.875f;
    for (const AlertButton& button : layout_.buttons) {
      TextStyle style = base;
      if (button.index == layout_.default_answer) style.color = Hsla{0, 0, 1, 1};
      TextRun run = text_run_of(style, button.label.size());
      ShapedLine label = window.text_system().shape_line(button.label, label_size, std::span(&run, 1), std::nullopt);
      Style node;
      node.size = {label.width() + rem * 1.5f, rem * 1.75f};
      node.border_widths = Edges<AbsoluteLength>::all(px(1));
      buttons.push_back(window.request_layout(node, {}, app));
      labels_.push_back(std::move(label));
    }
    // The first button sits at the right edge, the others to its left.
    std::vector<LayoutId> row_children(buttons.rbegin(), buttons.rend());
    Style row;
    row.size.width = relative(1.0f);
    row.display = Display::Flex;
    row.justify_content = JustifyContent::End;
    row.gap.width = rems(0.5f);
    row.margin.top = rems(0.5f);
    box_children.push_back(window.request_layout(row, row_children, app));

    Style box;
    box.size.width = rem * kBoxWidthRems;
    box.padding = Edges<DefiniteLength>::all(rems(kPaddingRems));
    box.display = Display::Flex;
    box.flex_direction = FlexDirection::Column;
    return window.request_layout(box, box_children, app);
  }

  void paint_content(Window& window, App&) override {
    for (const PromptText& text : texts_) text.paint(window);
    window.on_key_event<KeyDownEvent>([view = view_, layout = layout_](const KeyDownEvent& event,
                                                                       DispatchPhase phase, Window&, App& app) {
      if (phase != DispatchPhase::Bubble || event.keystroke.modifiers.modified()) return;
      std::optional<size_t> answer;
      if (event.keystroke.key == "escape") answer = layout.escape_answer;
      if (event.keystroke.key == "enter") answer = layout.default_answer;
      if (!answer) return;
      answer_alert(view, static_cast<AlertResponse>(*answer), app);
      app.stop_propagation();
    });
  }

  void paint_button(size_t i, Bounds<Pixels> bounds, Window& window, App&) override {
    float rem = window.rem_size().value;
    bool is_default = layout_.buttons[i].index == layout_.default_answer;
    PaintQuad quad = is_default ? fill(bounds, solid_background(accent(level_)))
                                : outline(bounds, Hsla{0, 0, 0.2f, 0.5f});
    quad.corner_radii = Corners<Pixels>::all(px(0.25f * rem));
    window.paint_quad(quad);
    const ShapedLine& label = labels_[i];
    Pixels line_height = px(0.875f * rem * 1.4f);
    Point<Pixels> origin{bounds.origin.x + (bounds.size.width - label.width()) * 0.5f,
                         bounds.origin.y + (bounds.size.height - line_height) * 0.5f};
    util::log_err(label.paint(origin, line_height, window));
  }

 private:
  WeakEntity<AlertView> view_;
  PromptLevel level_;
  std::string message_;
  std::optional<std::string> detail_;
  AlertLayout layout_;
  std::vector<PromptText> texts_;
  // One per shown button, in the order of `AlertLayout::buttons`.
  std::vector<ShapedLine> labels_;
};

}  // namespace

AnyElement AlertView::render(Window&, Context<AlertView>& cx) {
  // A click answers with the index, in the caller's list, of the button at
  // that place in the row.
  PromptSurface::Answer answer = [view = cx.weak_entity(), buttons = layout_.buttons](size_t button, App& app) {
    answer_alert(view, static_cast<AlertResponse>(buttons[button].index), app);
  };
  return into_any_element(PromptSurface("alert", {Hsla{0, 0, 0, 0.4f}, Hsla{0, 0, 0.98f, 1}}, focus_,
                                        std::make_unique<AlertContent>(cx.weak_entity(), *this), std::move(answer)));
}

}  // namespace duve::linux_platform
