#include "platform/linux/alerts.h"

#include "platform/linux/alerts_view.h"

namespace duve::linux_platform {

AlertLayout alert_layout(std::span<const PromptButton> answers) {
  auto is_cancel = [](const PromptButton& b) { return b.kind == PromptButton::Kind::Cancel; };
  std::optional<size_t> moved;
  for (size_t i = answers.size(); i-- > 0;) {
    if (is_cancel(answers[i])) continue;
    if (i > 0) moved = i;
    break;
  }
  AlertLayout layout;
  for (size_t i = 0; i < answers.size(); ++i) {
    if (i != moved) layout.buttons.push_back({i, answers[i].label, is_cancel(answers[i])});
  }
  if (moved) layout.buttons.push_back({*moved, answers[*moved].label, false});
  for (const AlertButton& button : layout.buttons) {
    if (button.cancel && !layout.escape_answer) layout.escape_answer = button.index;
    if (!button.cancel && !layout.default_answer) layout.default_answer = button.index;
  }
  return layout;
}

std::optional<size_t> alert_answer(AlertResponse response, size_t button_count) {
  // Dismissal codes are negative; they must never reach the caller as an
  // index (as an unsigned value they would name no button at all).
  if (response < 0 || static_cast<uint64_t>(response) >= button_count) return std::nullopt;
  return static_cast<size_t>(response);
}

PromptBuilder alert_prompt_builder() {
  return [](PromptLevel level, std::string_view message, std::optional<std::string_view> detail,
            std::span<const PromptButton> answers, PromptHandle handle, Window& window,
            App& app) -> std::unique_ptr<RenderablePromptHandle> {
    std::optional<FocusHandle> previous_focus = window.focused(app);
    FocusHandle focus = app.focus_handle();
    std::optional<std::string> detail_text;
    if (detail) detail_text = std::string(*detail);
    Entity<AlertView> view = app.new_entity<AlertView>([&](Context<AlertView>&) {
      return AlertView(level, std::string(message), std::move(detail_text), alert_layout(answers), focus);
    });
    // A dismissal closes the alert without an answer: the prompt's receiver
    // then yields nothing.
    AnyWindowHandle window_handle = window.handle();
    Subscription dismissed = app.subscribe<AlertDismissed>(
        view, [window_handle, previous_focus](const Entity<AlertView>&, const AlertDismissed&, App& app) {
          (void)app.update_window(window_handle, [&](Window& window, App& app) {
            window.clear_prompt();
            if (previous_focus) window.focus(*previous_focus, app);
          });
          return true;
        });
    std::move(dismissed).detach();
    return handle.with_view(view, window, app);
  };
}

}  // namespace duve::linux_platform
