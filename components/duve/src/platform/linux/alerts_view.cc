#include "platform/linux/alerts_view.h"

#include <vector>

#include "duve/text_system/font.h"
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

// A text's wrapped lines and the layout node that reserves their height.
struct TextBlock {
  std::vector<WrappedLine> lines;
  Pixels line_height;
  LayoutId node;
};

class AlertElement {
 public:
  AlertElement(WeakEntity<AlertView> view, const AlertView& alert)
      : view_(std::move(view)),
        focus_(alert.focus_handle()),
        level_(alert.level()),
        message_(alert.message()),
        detail_(alert.detail()),
        layout_(alert.layout()) {}

  struct Layout {
    LayoutId root, backdrop, box;
    std::vector<TextBlock> texts;
    // One per shown button, in the order of `AlertLayout::buttons`.
    std::vector<LayoutId> buttons;
    std::vector<ShapedLine> labels;
  };
  struct Painted {
    Hitbox backdrop;
    Hitbox box;
    std::vector<Hitbox> buttons;
  };
  using RequestLayoutState = Layout;
  using PrepaintState = Painted;

  std::optional<ElementId> id() const { return ElementId("alert"); }

  std::pair<LayoutId, Layout> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app) {
    Pixels rem = window.rem_size();
    Pixels inner_width = rem * (kBoxWidthRems - 2 * kPaddingRems);
    TextStyle base = window.text_style();
    Layout layout;

    auto text_block = [&](const std::string& text, Pixels font_size, FontWeight weight) {
      TextStyle style = base;
      style.font_weight = weight;
      TextRun run = text_run_of(style, text.size());
      TextBlock block;
      block.lines = window.text_system().shape_text(SharedString(text), font_size, std::span(&run, 1), inner_width,
                                                    std::nullopt);
      block.line_height = font_size * 1.4f;
      Pixels height = px(0);
      for (const WrappedLine& line : block.lines) height = height + line.size(block.line_height).height;
      Style node;
      node.size = {relative(1.0f), height};
      node.margin.bottom = rems(0.5f);
      block.node = window.request_layout(node, {}, app);
      return block;
    };
    std::vector<LayoutId> box_children;
    layout.texts.push_back(text_block(message_, rem, FontWeight::bold()));
    if (detail_) layout.texts.push_back(text_block(*detail_, rem * 0.875f, FontWeight::normal()));
    for (const TextBlock& block : layout.texts) box_children.push_back(block.node);

    Pixels label_size = rem * 0.875f;
    for (size_t i = 0; i < layout_.buttons.size(); ++i) {
      const AlertButton& button = layout_.buttons[i];
      TextStyle style = base;
      if (button.index == layout_.default_answer) style.color = Hsla{0, 0, 1, 1};
      TextRun run = text_run_of(style, button.label.size());
      ShapedLine label = window.text_system().shape_line(button.label, label_size, std::span(&run, 1), std::nullopt);
      Style node;
      node.size = {label.width() + rem * 1.5f, rem * 1.75f};
      node.border_widths = Edges<AbsoluteLength>::all(px(1));
      layout.buttons.push_back(window.request_layout(node, {}, app));
      layout.labels.push_back(std::move(label));
    }
    // The first button sits at the right edge, the others to its left.
    std::vector<LayoutId> row_children(layout.buttons.rbegin(), layout.buttons.rend());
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
    layout.box = window.request_layout(box, box_children, app);

    Style centring;
    centring.position = Position::Absolute;
    centring.inset.top = px(0);
    centring.inset.left = px(0);
    centring.size = {relative(1.0f), relative(1.0f)};
    centring.display = Display::Flex;
    centring.justify_content = JustifyContent::Center;
    centring.align_items = AlignItems::Center;
    LayoutId centred = window.request_layout(centring, std::span(&layout.box, 1), app);
    Style backdrop;
    backdrop.position = Position::Absolute;
    backdrop.inset.top = px(0);
    backdrop.inset.left = px(0);
    backdrop.size = {relative(1.0f), relative(1.0f)};
    layout.backdrop = window.request_layout(backdrop, {}, app);
    Style root;
    root.size = {relative(1.0f), relative(1.0f)};
    LayoutId children[] = {layout.backdrop, centred};
    layout.root = window.request_layout(root, children, app);
    return {layout.root, std::move(layout)};
  }

  Painted prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, Layout& layout, Window& window, App&) {
    // The backdrop keeps the content below from the pointer.
    Painted painted{window.insert_hitbox(bounds_of(layout.backdrop, window), HitboxMode::BlocksMouse),
                    window.insert_hitbox(bounds_of(layout.box, window), HitboxMode::Plain),
                    {}};
    for (LayoutId button : layout.buttons) {
      painted.buttons.push_back(window.insert_hitbox(bounds_of(button, window), HitboxMode::Plain));
    }
    window.set_focus_handle(focus_);
    return painted;
  }

  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, Layout& layout, Painted& painted, Window& window,
             App&) {
    float rem = window.rem_size().value;
    window.paint_quad(fill(painted.backdrop.bounds, solid_background(Hsla{0, 0, 0, 0.4f})));
    PaintQuad box = fill(painted.box.bounds, solid_background(Hsla{0, 0, 0.98f, 1}));
    box.corner_radii = Corners<Pixels>::all(px(0.5f * rem));
    window.paint_quad(box);
    window.set_cursor_style(CursorStyle::Arrow, &painted.box);

    for (const TextBlock& block : layout.texts) {
      Point<Pixels> origin = bounds_of(block.node, window).origin;
      for (const WrappedLine& line : block.lines) {
        util::log_err(line.paint(origin, block.line_height, TextAlign::Left, std::nullopt, window));
        origin.y = origin.y + line.size(block.line_height).height;
      }
    }

    for (size_t i = 0; i < painted.buttons.size(); ++i) {
      const Hitbox& hitbox = painted.buttons[i];
      const AlertButton& button = layout_.buttons[i];
      bool is_default = button.index == layout_.default_answer;
      PaintQuad quad = is_default ? fill(hitbox.bounds, solid_background(accent(level_)))
                                  : outline(hitbox.bounds, Hsla{0, 0, 0.2f, 0.5f});
      quad.corner_radii = Corners<Pixels>::all(px(0.25f * rem));
      window.paint_quad(quad);
      const ShapedLine& label = layout.labels[i];
      Pixels line_height = px(0.875f * rem * 1.4f);
      Point<Pixels> origin{hitbox.bounds.origin.x + (hitbox.bounds.size.width - label.width()) * 0.5f,
                           hitbox.bounds.origin.y + (hitbox.bounds.size.height - line_height) * 0.5f};
      util::log_err(label.paint(origin, line_height, window));
      window.set_cursor_style(CursorStyle::PointingHand, &hitbox);
      window.on_mouse_event<MouseUpEvent>([view = view_, hitbox, index = button.index](
                                              const MouseUpEvent& event, DispatchPhase phase, Window& window,
                                              App& app) {
        if (phase != DispatchPhase::Bubble || event.button != MouseButton::Left || !hitbox.is_hovered(window)) return;
        respond(view, static_cast<AlertResponse>(index), app);
        app.stop_propagation();
      });
    }

    window.on_key_event<KeyDownEvent>([view = view_, layout = layout_](const KeyDownEvent& event,
                                                                       DispatchPhase phase, Window&, App& app) {
      if (phase != DispatchPhase::Bubble || event.keystroke.modifiers.modified()) return;
      std::optional<size_t> answer;
      if (event.keystroke.key == "escape") answer = layout.escape_answer;
      if (event.keystroke.key == "enter") answer = layout.default_answer;
      if (!answer) return;
      respond(view, static_cast<AlertResponse>(*answer), app);
      app.stop_propagation();
    });
  }

 private:
  static Bounds<Pixels> bounds_of(LayoutId id, Window& window) {
    Bounds<Pixels> b = window.layout_bounds(id);
    b.origin = b.origin + window.element_offset();
    return b;
  }

  static void respond(const WeakEntity<AlertView>& view, AlertResponse response, App& app) {
    if (auto strong = view.upgrade()) {
      app.update_entity(*strong, [&](AlertView& alert, Context<AlertView>& cx) { alert.respond(response, cx); });
    }
  }

  WeakEntity<AlertView> view_;
  FocusHandle focus_;
  PromptLevel level_;
  std::string message_;
  std::optional<std::string> detail_;
  AlertLayout layout_;
};

}  // namespace

AnyElement AlertView::render(Window&, Context<AlertView>& cx) {
  return into_any_element(AlertElement(cx.weak_entity(), *this));
}

}  // namespace duve::linux_platform
