#include "platform/linux/input_method.h"

#include <algorithm>

#include "platform/linux/input_method_text.h"

namespace duve::linux_platform {

void InputMethod::set_input_handler(std::unique_ptr<PlatformInputHandler> handler) {
  // The one replaced goes only after the new one is in place.
  std::unique_ptr<PlatformInputHandler> previous = std::exchange(handler_, std::move(handler));
}

std::unique_ptr<PlatformInputHandler> InputMethod::take_input_handler() { return std::move(handler_); }

bool InputMethod::with_handler(const std::function<void(PlatformInputHandler&)>& f) {
  if (!handler_) return false;
  std::unique_ptr<PlatformInputHandler> taken = std::move(handler_);
  f(*taken);
  // The handler in use wins over one installed meanwhile, which is dropped.
  std::unique_ptr<PlatformInputHandler> installed = std::exchange(handler_, std::move(taken));
  return true;
}

bool InputMethod::composing() {
  bool marked = false;
  with_handler([&](PlatformInputHandler& h) { marked = h.marked_text_range().has_value(); });
  return marked;
}

bool InputMethod::key_down(const KeyDownEvent& event, const Deliver& deliver) {
  const KeyModifiers& m = event.keystroke.modifiers;
  if (!m.control && !m.platform && composing()) {
    // The input method has already acted on this key; whatever it typed
    // arrives as its own text.
    pending_text_.reset();
    return true;
  }
  std::optional<DispatchEventResult> result = deliver(event);
  bool handled = result && !result->propagate;
  pending_text_ = handled || !event.keystroke.key_char ? PendingText::Drop : PendingText::Type;
  return handled;
}

void InputMethod::key_up() { pending_text_.reset(); }

void InputMethod::text_editing(const TextEditing& editing) {
  with_handler([&](PlatformInputHandler& h) {
    std::optional<Utf16Range> marked = h.marked_text_range();
    if (editing.text.empty()) {
      // Also sent after a commit, when nothing is marked any more.
      if (!marked) return;
      h.replace_and_mark_text_in_range(marked, "", std::nullopt);
      h.unmark_text();
      return;
    }
    size_t chars = utf8_char_count(editing.text);
    size_t start = std::clamp<int64_t>(editing.start, 0, static_cast<int64_t>(chars));
    size_t end = start + std::clamp<int64_t>(editing.length, 0, static_cast<int64_t>(chars - start));
    Utf16Range selected{utf16_offset_of_char(editing.text, start), utf16_offset_of_char(editing.text, end)};
    // Without marked text the composition starts in place of the selection.
    h.replace_and_mark_text_in_range(marked, editing.text, selected);
  });
}

void InputMethod::text_input(std::string_view text) {
  std::optional<PendingText> pending = std::exchange(pending_text_, std::nullopt);
  if (text.empty()) return;
  with_handler([&](PlatformInputHandler& h) {
    std::optional<Utf16Range> marked = h.marked_text_range();
    // A commit is always typed; other text only when its key asked for it.
    if (!marked && pending == PendingText::Drop) return;
    // A commit replaces the marked text, wherever the caret is inside it.
    h.replace_text_in_range(marked, text);
  });
}

bool InputMethod::mouse_down() {
  bool ended = false;
  with_handler([&](PlatformInputHandler& h) {
    if (!h.marked_text_range()) return;
    h.unmark_text();
    ended = true;
  });
  return ended;
}

std::optional<Bounds<Pixels>> InputMethod::candidate_bounds() {
  std::optional<Bounds<Pixels>> bounds;
  with_handler([&](PlatformInputHandler& h) {
    std::optional<Utf16Range> range = h.marked_text_range();
    if (!range) {
      std::optional<Utf16Selection> selection = h.selected_text_range(false);
      if (!selection) return;
      range = selection->range;
    }
    bounds = h.bounds_for_range(*range);
  });
  return bounds;
}

}  // namespace duve::linux_platform
