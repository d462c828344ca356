#include "duve/window/prompts.h"

#include "duve/window/prompt_surface.h"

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

// What the built-in prompt's box holds: one row per text and one bordered
// button per answer, in the given order.
class FallbackPromptContent final : public PromptSurface::Content {
 public:
  FallbackPromptContent(bool has_detail, size_t button_count) : has_detail_(has_detail), button_count_(button_count) {}

  LayoutId request_box_layout(std::vector<LayoutId>& buttons, Window& window, App& app) override {
    Pixels rem = window.rem_size();
    auto text_line = [&](Pixels font_size) {
      Style style;
      style.size.height = px(font_size.value * 1.618034f);
      return window.request_layout(style, {}, app);
    };
    auto centred_row = [&](LayoutId child, std::optional<Length> margin_bottom) {
      Style row;
      row.size.width = relative(1.0f);
      row.display = Display::Flex;
      row.justify_content = JustifyContent::SpaceAround;
      if (margin_bottom) row.margin.bottom = *margin_bottom;
      return window.request_layout(row, std::span(&child, 1), app);
    };

    std::vector<LayoutId> box_children;
    box_children.push_back(centred_row(text_line(rem), std::nullopt));
    if (has_detail_) box_children.push_back(centred_row(text_line(rem * 0.875f), rems(0.5f)));
    for (size_t i = 0; i < button_count_; ++i) {
      LayoutId label = text_line(rem * 0.875f);
      Style button;
      button.display = Display::Flex;
      button.justify_content = JustifyContent::SpaceAround;
      button.border_widths = Edges<AbsoluteLength>::all(px(1));
      button.margin.top = rems(0.25f);
      LayoutId id = window.request_layout(button, std::span(&label, 1), app);
      buttons.push_back(id);
      box_children.push_back(id);
    }
    Style box;
    box.size.width = rems(18.0f);
    box.padding = Edges<DefiniteLength>::all(rems(0.75f));
    box.overflow = {Overflow::Hidden, Overflow::Hidden};
    return window.request_layout(box, box_children, app);
  }

  void paint_button(size_t, Bounds<Pixels> bounds, Window& window, App&) override {
    PaintQuad border = outline(bounds, Hsla{0, 0, 0.2f, 0.5f});
    border.corner_radii = Corners<Pixels>::all(px(0.125f * window.rem_size().value));
    window.paint_quad(border);
  }

 private:
  bool has_detail_;
  size_t button_count_;
};

}  // namespace

AnyElement FallbackPromptRenderer::render(Window&, Context<FallbackPromptRenderer>& cx) {
  // A click on a button emits that answer.
  PromptSurface::Answer answer = [view = cx.weak_entity()](size_t button, App& app) {
    if (auto strong = view.upgrade()) {
      app.update_entity(*strong, [&](FallbackPromptRenderer&, Context<FallbackPromptRenderer>& cx) {
        cx.emit(PromptResponse{button});
      });
    }
  };
  return into_any_element(PromptSurface("fallback-prompt", {Hsla{0, 0, 0.5f, 0.6f}, Hsla{0, 0, 1, 1}}, focus_,
                                        std::make_unique<FallbackPromptContent>(detail_.has_value(), actions_.size()),
                                        std::move(answer)));
}

}  // namespace duve
