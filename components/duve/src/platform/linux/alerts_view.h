#pragma once
// The alert as the window shows it: a dimmed backdrop that keeps the pointer
// from the content below, and a centred box with the message, the detail
// and the row of buttons, the first one at the right edge. Clicks, Enter and
// Escape answer through `respond`.
//
// An `AlertView` emits a `PromptResponse` with the caller's index for a
// chosen button, and `AlertDismissed` for a response that is no button's;
// `alert_prompt_builder` (alerts.h) turns both into the prompt's answer.
// Main thread only.

#include <optional>
#include <string>

#include "duve/app.h"
#include "duve/view.h"
#include "duve/window/prompts.h"
#include "platform/linux/alerts.h"

namespace duve::linux_platform {

struct AlertDismissed {};

class AlertView {
 public:
  AlertView(PromptLevel level, std::string message, std::optional<std::string> detail, AlertLayout layout,
            FocusHandle focus);

  const FocusHandle& focus_handle() const { return focus_; }
  PromptLevel level() const { return level_; }
  const std::string& message() const { return message_; }
  const std::optional<std::string>& detail() const { return detail_; }
  const AlertLayout& layout() const { return layout_; }

  // The first response counts; later ones are ignored.
  void respond(AlertResponse response, Context<AlertView>& cx);
  AnyElement render(Window& window, Context<AlertView>& cx);

 private:
  PromptLevel level_;
  std::string message_;
  std::optional<std::string> detail_;
  AlertLayout layout_;
  FocusHandle focus_;
  bool answered_ = false;
};

}  // namespace duve::linux_platform
