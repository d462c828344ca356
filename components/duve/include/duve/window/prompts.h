#pragma once
// Questions asked inside a window.
//
// `Window::prompt` asks the platform for a native alert first; when the
// platform has none, or the application installed its own prompt builder,
// the window shows a prompt view above its content instead. The built-in one
// is `FallbackPromptRenderer`: a dimmed backdrop with a centred box of the
// message, the detail and one button per answer.
//
//   auto answer = window.prompt(PromptLevel::Warning, "Discard changes?", std::nullopt, answers, app);
//   std::optional<size_t> index = co_await answer;   // nothing when dismissed
//
// A prompt replaced by another one answers nothing ("canceled"). Main thread
// only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "duve/window.h"

namespace duve {

// The answer a prompt view emits.
struct PromptResponse {
  size_t index = 0;
};

// The prompt view a window shows.
class RenderablePromptHandle {
 public:
  RenderablePromptHandle(AnyView view, std::shared_ptr<std::optional<scheduler::OneshotSender<size_t>>> sender)
      : view_(std::move(view)), sender_(std::move(sender)) {}
  // A prompt that goes unanswered answers nothing.
  ~RenderablePromptHandle() {
    if (sender_) sender_->reset();
  }
  RenderablePromptHandle(const RenderablePromptHandle&) = delete;
  RenderablePromptHandle& operator=(const RenderablePromptHandle&) = delete;

  const AnyView& view() const { return view_; }

 private:
  AnyView view_;
  std::shared_ptr<std::optional<scheduler::OneshotSender<size_t>>> sender_;
};

// What a prompt builder gets: the sending side of the answer.
class PromptHandle {
 public:
  explicit PromptHandle(scheduler::OneshotSender<size_t> sender)
      : sender_(std::make_shared<std::optional<scheduler::OneshotSender<size_t>>>(std::move(sender))) {}

  // Shows `view`, which emits `PromptResponse`s and has `focus_handle()`:
  // its first answer is sent, the prompt removed and the earlier focus
  // restored.
  template <class V>
  std::unique_ptr<RenderablePromptHandle> with_view(const Entity<V>& view, Window& window, App& app);

 private:
  std::shared_ptr<std::optional<scheduler::OneshotSender<size_t>>> sender_;
};

class FallbackPromptRenderer {
 public:
  FallbackPromptRenderer(PromptLevel level, std::string message, std::optional<std::string> detail,
                         std::vector<PromptButton> actions, FocusHandle focus);

  const FocusHandle& focus_handle() const { return focus_; }
  const std::string& message() const { return message_; }
  const std::optional<std::string>& detail() const { return detail_; }
  const std::vector<PromptButton>& actions() const { return actions_; }
  AnyElement render(Window& window, Context<FallbackPromptRenderer>& cx);

 private:
  PromptLevel level_;
  std::string message_;
  std::optional<std::string> detail_;
  std::vector<PromptButton> actions_;
  FocusHandle focus_;
};

// The default builder: a `FallbackPromptRenderer`.
std::unique_ptr<RenderablePromptHandle> fallback_prompt_renderer(PromptLevel level, std::string_view message,
                                                                 std::optional<std::string_view> detail,
                                                                 std::span<const PromptButton> actions,
                                                                 PromptHandle handle, Window& window, App& app);

template <class V>
std::unique_ptr<RenderablePromptHandle> PromptHandle::with_view(const Entity<V>& view, Window& window, App& app) {
  std::optional<FocusHandle> previous_focus = window.focused(app);
  AnyWindowHandle window_handle = window.handle();
  auto sender = sender_;
  Subscription subscription = app.subscribe<PromptResponse>(
      view, [sender, previous_focus, window_handle](const Entity<V>&, const PromptResponse& response, App& app) {
        if (!*sender) return true;
        (void)(*sender)->send(response.index);
        sender->reset();
        (void)app.update_window(window_handle, [&](Window& window, App& app) {
          window.clear_prompt();
          if (previous_focus) window.focus(*previous_focus, app);
        });
        return true;
      });
  std::move(subscription).detach();
  FocusHandle focus = app.read_entity(view).focus_handle();
  window.focus(focus, app);
  return std::make_unique<RenderablePromptHandle>(AnyView::from(view), sender_);
}

}  // namespace duve
