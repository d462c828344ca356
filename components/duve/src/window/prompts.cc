#include "duve/window/prompts.h"

#include "duve/window/prompt_surface.h"
#include "duve/window/prompt_text.h"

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

constexpr float kBoxWidthRems = 18.0f;
constexpr float kPaddingRems = 0.75f;

// What the built-in prompt's box holds: the message, the detail when there
// is one, and one bordered button per answer, in the given order, each text
// centred in its row and wrapped inside the box.
class FallbackPromptContent final : public PromptSurface::Content {
 public:
  explicit FallbackPromptContent(const FallbackPromptRenderer& prompt)
      : message_(prompt.message()), detail_(prompt.detail()), actions_(prompt.actions()) {}

  LayoutId request_box_layout(std::vector<LayoutId>& buttons, Window& window, App& app) override {
    Pixels inner_width = window.rem_size() * (kBoxWidthRems - 2 * kPaddingRems);
    TextStyle base = window.text_style();
    TextStyle small = base;
    small.font_size = rems(0.875f);
    auto centred_row = [&](LayoutId child, std::optional<Length> margin_bottom) {
      Style row;
      row.size.width = relative(1.0f);
      row.display = Display::Flex;
      row.justify_content = JustifyContent::SpaceAround;
      if (margin_bottom) row.margin.bottom = *margin_bottom;
      return window.request_layout(row, std::span(&child, 1), app);
    };

    // A word too long to wrap is cut at the row's end rather than running
    // into the padding or widening the box.
    Style message_block;
    message_block.overflow = {Overflow::Hidden, Overflow::Hidden};
    texts_.emplace_back(message_, base, inner_width, message_block, window, app);
    std::vector<LayoutId> box_children{centred_row(texts_.back().node(), std::nullopt)};
    if (detail_) {
      texts_.emplace_back(*detail_, small, inner_width, Style{}, window, app);
      box_children.push_back(centred_row(texts_.back().node(), rems(0.5f)));
    }
    for (const PromptButton& action : actions_) {
      labels_.emplace_back(action.label, small, inner_width - px(2), Style{}, window, app);
      LayoutId label = labels_.back().node();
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
    box.size.width = rems(kBoxWidthRems);
    box.padding = Edges<DefiniteLength>::all(rems(kPaddingRems));
    box.overflow = {Overflow::Hidden, Overflow::Hidden};
    box_ = window.request_layout(box, box_children, app);
    return box_;
  }

  void paint_content(Window& window, App&) override {
    within_box(window, [&] {
      for (const PromptText& text : texts_) text.paint(window);
    });
  }

  void paint_button(size_t i, Bounds<Pixels> bounds, Window& window, App&) override {
    PaintQuad border = outline(bounds, Hsla{0, 0, 0.2f, 0.5f});
    border.corner_radii = Corners<Pixels>::all(px(0.125f * window.rem_size().value));
    window.paint_quad(border);
    within_box(window, [&] { labels_[i].paint(window); });
  }

 private:
  template <class F>
  void within_box(Window& window, F&& f) {
    window.with_content_mask(ContentMask<Pixels>{element_detail::element_bounds(window, box_)}, std::forward<F>(f));
  }

  std::string message_;
  std::optional<std::string> detail_;
  std::vector<PromptButton> actions_;
  LayoutId box_;
  std::vector<PromptText> texts_;
  // One per answer, in order.
  std::vector<PromptText> labels_;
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
                                        std::make_unique<FallbackPromptContent>(*this),
                                        std::move(answer)));
}

}  // namespace duve
