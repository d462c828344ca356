#pragma once
// Alerts: a question asked inside the window, with a message, optional
// detail and a row of buttons, answered with the index of the chosen button
// in the caller's list.
//
// The buttons keep the caller's order with one exception: the last button
// that is not a cancel button moves to the end of the row, so a
// destructive "Don't Save" between "Save" and "Cancel" sits apart from the
// main answer. The first button shown that is not a cancel button answers
// Enter; the first cancel button answers Escape (without one, Escape does
// nothing, as a question that cannot be cancelled must be answered).
//
// The window shows the alert as a modal view above its content through the
// window's prompt mechanism: the Linux platform installs
// `alert_prompt_builder()` as the application's prompt builder, so
// `Window::prompt` lands here whenever the application has not chosen its
// own. Main thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "duve/app.h"
#include "duve/platform/window.h"

namespace duve::linux_platform {

struct AlertButton {
  // Index in the caller's list: what choosing the button answers.
  size_t index = 0;
  SharedString label;
  bool cancel = false;

  bool operator==(const AlertButton&) const = default;
};

struct AlertLayout {
  // In the order shown.
  std::vector<AlertButton> buttons;
  // The answers Enter and Escape give.
  std::optional<size_t> default_answer;
  std::optional<size_t> escape_answer;
};

AlertLayout alert_layout(std::span<const PromptButton> answers);

// A response of the modal: a button's index, or a negative code when it
// was dismissed without a choice (its window closed, another alert
// replaced it).
using AlertResponse = int64_t;
inline constexpr AlertResponse kAlertDismissed = -1000;

// The answer a response carries: none for a dismissal or any value that is
// not one of the `button_count` indices.
std::optional<size_t> alert_answer(AlertResponse response, size_t button_count);

// The prompt builder that shows alerts in the window.
PromptBuilder alert_prompt_builder();

}  // namespace duve::linux_platform
