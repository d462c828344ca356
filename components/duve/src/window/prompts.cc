#include "duve/window/prompts.h"

namespace duve {

scheduler::OneshotReceiver<size_t> Window::prompt(PromptLevel level, std::string_view message,
                                                  std::optional<std::string_view> detail,
                                                  std::span<const PromptButton> answers, App& app) {
  if (!app.prompt_builder_) {
    util::fatal("internal error: entered unreachable code: Re-entrant window prompting is not supported by DUVE");
  }
  PromptBuilder builder = std::move(*app.prompt_builder_);
  app.prompt_builder_.reset();
  std::optional<scheduler::OneshotReceiver<size_t>> receiver;
  if (!builder) receiver = platform_window_->prompt(level, message, detail, answers);
  if (!receiver) receiver = build_custom_prompt(builder, level, message, detail, answers, app);
  app.prompt_builder_ = std::move(builder);
  return std::move(*receiver);
}

scheduler::OneshotReceiver<size_t> Window::build_custom_prompt(PromptBuilder& builder, PromptLevel level,
                                                               std::string_view message,
                                                               std::optional<std::string_view> detail,
                                                               std::span<const PromptButton> answers, App& app) {
  auto [sender, receiver] = scheduler::oneshot<size_t>();
  PromptHandle handle(std::move(sender));
  std::unique_ptr<RenderablePromptHandle> prompt =
      builder ? builder(level, message, detail, answers, std::move(handle), *this, app)
              : fallback_prompt_renderer(level, message, detail, answers, std::move(handle), *this, app);
  set_prompt(std::move(prompt));
  return std::move(receiver);
}

void Window::set_prompt(std::unique_ptr<RenderablePromptHandle> prompt) {
  prompt_ = std::move(prompt);
  refresh();
}

void Window::clear_prompt() {
  prompt_.reset();
  refresh();
}

std::unique_ptr<RenderablePromptHandle> fallback_prompt_renderer(PromptLevel level, std::string_view message,
                                                                 std::optional<std::string_view> detail,
                                                                 std::span<const PromptButton> actions,
                                                                 PromptHandle handle, Window& window, App& app) {
  FocusHandle focus = app.focus_handle();
  std::optional<std::string> detail_text;
  if (detail) detail_text = std::string(*detail);
  Entity<FallbackPromptRenderer> renderer = app.new_entity<FallbackPromptRenderer>([&](Context<FallbackPromptRenderer>&) {
    return FallbackPromptRenderer(level, std::string(message), std::move(detail_text),
                                  std::vector<PromptButton>(actions.begin(), actions.end()), focus);
  });
  return handle.with_view(renderer, window, app);
}

FallbackPromptRenderer::FallbackPromptRenderer(PromptLevel level, std::string message,
                                               std::optional<std::string> detail, std::vector<PromptButton> actions,
                                               FocusHandle focus)
    : level_(level),
      message_(std::move(message)),
      detail_(std::move(detail)),
      actions_(std::move(actions)),
      focus_(std::move(focus)) {}

namespace {

// The built-in prompt: a dimmed backdrop and a centred white box with one
// row per text and one bordered button per answer. A click on a button
// emits that answer.
class FallbackPromptElement {
 public:
  FallbackPromptElement(WeakEntity<FallbackPromptRenderer> view, FocusHandle focus, bool has_detail,
                        size_t button_count)
      : view_(std::move(view)), focus_(std::move(focus)), has_detail_(has_detail), button_count_(button_count) {}

  struct Layout {
    LayoutId root, backdrop, box;
    std::vector<LayoutId> buttons;
  };
  struct Painted {
    Hitbox backdrop;
    Hitbox box;
    std::vector<Hitbox> buttons;
  };
  using RequestLayoutState = Layout;
  using PrepaintState = Painted;

  std::optional<ElementId> id() const { return ElementId("fallback-prompt"); }

  std::pair<LayoutId, Layout> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app) {
    Pixels rem = window.rem_size();
    auto text_line = [&](Pixels font_size) {
      Style style;
      style.size.height = px(font_size.value * 1.618034f);
      return window.request_layout(style, {}, app);
    };
    auto centred_row = [&](LayoutId child, std::optional<Length> margin_bottom, std::optional<Length> margin_top) {
      Style row;
      row.size.width = relative(1.0f);
      row.display = Display::Flex;
      row.justify_content = JustifyContent::SpaceAround;
      if (margin_bottom) row.margin.bottom = *margin_bottom;
      if (margin_top) row.margin.top = *margin_top;
      return window.request_layout(row, std::span(&child, 1), app);
    };

    Layout layout;
    std::vector<LayoutId> box_children;
    box_children.push_back(centred_row(text_line(rem), std::nullopt, std::nullopt));
    if (has_detail_) box_children.push_back(centred_row(text_line(rem * 0.875f), rems(0.5f), std::nullopt));
    for (size_t i = 0; i < button_count_; ++i) {
      LayoutId label = text_line(rem * 0.875f);
      Style button;
      button.display = Display::Flex;
      button.justify_content = JustifyContent::SpaceAround;
      button.border_widths = Edges<AbsoluteLength>::all(px(1));
      button.margin.top = rems(0.25f);
      LayoutId id = window.request_layout(button, std::span(&label, 1), app);
      layout.buttons.push_back(id);
      box_children.push_back(id);
    }
    Style box;
    box.size.width = rems(18.0f);
    box.padding = Edges<DefiniteLength>::all(rems(0.75f));
    box.overflow = {Overflow::Hidden, Overflow::Hidden};
    layout.box = window.request_layout(box, box_children, app);

    Style row;
    row.size.width = relative(1.0f);
    row.display = Display::Flex;
    row.justify_content = JustifyContent::SpaceAround;
    LayoutId box_row = window.request_layout(row, std::span(&layout.box, 1), app);
    Style column;
    column.position = Position::Absolute;
    column.inset.top = px(0);
    column.inset.left = px(0);
    column.size = {relative(1.0f), relative(1.0f)};
    column.display = Display::Flex;
    column.flex_direction = FlexDirection::Column;
    column.justify_content = JustifyContent::SpaceAround;
    LayoutId centring = window.request_layout(column, std::span(&box_row, 1), app);
    Style backdrop;
    backdrop.position = Position::Absolute;
    backdrop.inset.top = px(0);
    backdrop.inset.left = px(0);
    backdrop.size = {relative(1.0f), relative(1.0f)};
    layout.backdrop = window.request_layout(backdrop, {}, app);
    Style root;
    root.size = {relative(1.0f), relative(1.0f)};
    LayoutId children[] = {layout.backdrop, centring};
    layout.root = window.request_layout(root, children, app);
    return {layout.root, std::move(layout)};
  }

  Painted prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, Layout& layout, Window& window, App&) {
    auto bounds = [&](LayoutId id) {
      Bounds<Pixels> b = window.layout_bounds(id);
      b.origin = b.origin + window.element_offset();
      return b;
    };
    // The backdrop keeps the content below from the pointer.
    Painted painted{window.insert_hitbox(bounds(layout.backdrop), HitboxMode::BlocksMouse),
                    window.insert_hitbox(bounds(layout.box), HitboxMode::Plain), {}};
    for (LayoutId button : layout.buttons) {
      painted.buttons.push_back(window.insert_hitbox(bounds(button), HitboxMode::Plain));
    }
    window.set_focus_handle(focus_);
    return painted;
  }

  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, Layout&, Painted& painted, Window& window,
             App&) {
    float rem = window.rem_size().value;
    window.paint_quad(fill(painted.backdrop.bounds, solid_background(Hsla{0, 0, 0.5f, 0.6f})));
    PaintQuad box = fill(painted.box.bounds, solid_background(Hsla{0, 0, 1, 1}));
    box.corner_radii = Corners<Pixels>::all(px(0.5f * rem));
    window.paint_quad(box);
    window.set_cursor_style(CursorStyle::Arrow, &painted.box);
    for (size_t i = 0; i < painted.buttons.size(); ++i) {
      const Hitbox& hitbox = painted.buttons[i];
      PaintQuad border = outline(hitbox.bounds, Hsla{0, 0, 0.2f, 0.5f});
      border.corner_radii = Corners<Pixels>::all(px(0.125f * rem));
      window.paint_quad(border);
      window.set_cursor_style(CursorStyle::PointingHand, &hitbox);
      window.on_mouse_event<MouseUpEvent>([view = view_, hitbox, i](const MouseUpEvent& event, DispatchPhase phase,
                                                                    Window& window, App& app) {
        if (phase != DispatchPhase::Bubble || event.button != MouseButton::Left || !hitbox.is_hovered(window)) return;
        if (auto strong = view.upgrade()) {
          app.update_entity(*strong, [&](FallbackPromptRenderer&, Context<FallbackPromptRenderer>& cx) {
            cx.emit(PromptResponse{i});
          });
          app.stop_propagation();
        }
      });
    }
  }

 private:
  WeakEntity<FallbackPromptRenderer> view_;
  FocusHandle focus_;
  bool has_detail_;
  size_t button_count_;
};

}  // namespace

AnyElement FallbackPromptRenderer::render(Window&, Context<FallbackPromptRenderer>& cx) {
  return into_any_element(FallbackPromptElement(cx.weak_entity(), focus_, detail_.has_value(), actions_.size()));
}

}  // namespace duve
