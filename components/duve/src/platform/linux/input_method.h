#pragma once
// A window's text input: the focused element's input handler, and the
// routing of keys and of the system input method's composition to it.
//
// The input method sees keys before the window does: what reaches the window
// is its composition (marked text, `text_editing`), the text it commits or
// that a plain key types (`text_input`), and the key presses it let through
// (`key_down`). This class turns those into the handler's calls, with the
// input method's character offsets converted to the UTF-16 ranges handlers
// count in, and decides which keys the framework's bindings see:
//
// - while text is marked, keys belong to the input method (Enter, Escape,
//   Backspace and letters edit the composition, not the document); only
//   Control and Super combinations still reach the bindings;
// - otherwise a key goes to the framework first, and the text the input
//   method reports for it right after is typed only when no binding took the
//   key and the key types text at all (Alt combinations type nothing).
//
// The window owns one, forwards `set_input_handler`/`take_input_handler` to
// it, and feeds it its events in order:
//
//   case SDL_TEXTEDITING: ime.text_editing({e.edit.text, e.edit.start, e.edit.length}); break;
//   case SDL_TEXTINPUT:   ime.text_input(e.text.text); break;
//   case SDL_KEYDOWN:     ime.key_down(translated, [&](PlatformInput in) { return send(in); }); break;
//   case SDL_KEYUP:       ime.key_up(); send(KeyUpEvent{...}); break;
//   case SDL_MOUSEBUTTONDOWN: if (ime.mouse_down()) SDL_ClearComposition(); ...
//
// and places the input method's candidate window at `candidate_bounds()`
// when the framework asks it to update the input method's position.
//
// Main thread only. The handler is taken out of the window while one of its
// calls runs (a call may reach back into the window); a handler installed
// during the call is dropped and the one in use is put back.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "duve/geometry.h"
#include "duve/input.h"
#include "duve/platform/input.h"

namespace duve::linux_platform {

// The composition as the input method reports it: the marked text, and the
// caret (`start`) with a selection of `length` after it, both counted in
// characters of `text`. Empty text ends the composition.
struct TextEditing {
  std::string text;
  int start = 0;
  int length = 0;
};

class InputMethod {
 public:
  // What delivering an event to the window gave: none when the window has no
  // input callback.
  using Deliver = std::function<std::optional<DispatchEventResult>(PlatformInput)>;

  // ---- the window's input handler
  void set_input_handler(std::unique_ptr<PlatformInputHandler> handler);
  std::unique_ptr<PlatformInputHandler> take_input_handler();
  bool has_input_handler() const { return handler_ != nullptr; }

  // ---- events, in the order the window receives them
  // A translated key press; true when it was handled (by a binding, or kept
  // for the composition).
  bool key_down(const KeyDownEvent& event, const Deliver& deliver);
  void key_up();
  void text_editing(const TextEditing& editing);
  void text_input(std::string_view text);
  // A click commits the marked text where it stands; true when there was
  // some, so the caller must clear the input method's own composition.
  bool mouse_down();

  // Whether the focused element has marked text.
  bool composing();
  // Where the input method's candidate window belongs: the marked text, or
  // else the selection, in window pixels.
  std::optional<Bounds<Pixels>> candidate_bounds();

 private:
  // What happens to the text the input method reports after a key press.
  enum class PendingText : uint8_t { Type, Drop };

  // Runs `f` with the handler taken out of the window; false without one.
  bool with_handler(const std::function<void(PlatformInputHandler&)>& f);

  std::unique_ptr<PlatformInputHandler> handler_;
  std::optional<PendingText> pending_text_;
};

}  // namespace duve::linux_platform
