#include "duve/input.h"

#include "util/result_ext.h"

namespace duve {
namespace {

// The platform's calls have no error path: a window that is gone answers
// nothing.
template <class R>
std::optional<R> answer(util::Result<std::optional<R>> result) {
  if (!result) return std::nullopt;
  return std::move(*result);
}

}  // namespace

std::optional<Utf16Selection> PlatformInputHandler::selected_text_range(bool ignore_disabled_input) {
  return answer(cx_.update(
      [&](Window& window, App& app) { return handler_->selected_text_range(ignore_disabled_input, window, app); }));
}

std::optional<Utf16Range> PlatformInputHandler::marked_text_range() {
  return answer(cx_.update([&](Window& window, App& app) { return handler_->marked_text_range(window, app); }));
}

std::optional<std::string> PlatformInputHandler::text_for_range(Utf16Range range, std::optional<Utf16Range>& adjusted) {
  return answer(
      cx_.update([&](Window& window, App& app) { return handler_->text_for_range(range, adjusted, window, app); }));
}

void PlatformInputHandler::replace_text_in_range(std::optional<Utf16Range> range, std::string_view text) {
  (void)cx_.update([&](Window& window, App& app) { handler_->replace_text_in_range(range, text, window, app); });
}

void PlatformInputHandler::replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                                          std::optional<Utf16Range> new_selected_range) {
  (void)cx_.update([&](Window& window, App& app) {
    handler_->replace_and_mark_text_in_range(range, text, new_selected_range, window, app);
  });
}

void PlatformInputHandler::unmark_text() {
  (void)cx_.update([&](Window& window, App& app) { handler_->unmark_text(window, app); });
}

std::optional<Bounds<Pixels>> PlatformInputHandler::bounds_for_range(Utf16Range range) {
  return answer(cx_.update([&](Window& window, App& app) { return handler_->bounds_for_range(range, window, app); }));
}

std::optional<size_t> PlatformInputHandler::character_index_for_point(Point<Pixels> point) {
  return answer(
      cx_.update([&](Window& window, App& app) { return handler_->character_index_for_point(point, window, app); }));
}

void Window::handle_input(const FocusHandle& focus, std::unique_ptr<InputHandler> handler, App& app) {
  if (!focus.is_focused(*this)) return;
  next_frame_->input_handlers.push_back(std::make_unique<PlatformInputHandler>(to_async(app), std::move(handler)));
}

}  // namespace duve
