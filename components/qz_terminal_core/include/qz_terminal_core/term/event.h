#pragma once
// What the emulator tells its owner while it parses output.
//
// Events are raised on the thread that parses (the reader thread), while the
// emulator lock is held: a listener must only hand them on (queue them), never
// call back into the emulator.

#include <functional>
#include <string>
#include <variant>

#include "qz_terminal_core/term/cell.h"

namespace qz_terminal_core::term {

// Which selection buffer an OSC 52 sequence names.
enum class ClipboardKind : uint8_t { Clipboard, Selection };

// Size of the text area, for replies to size reports.
struct WindowSize {
  uint16_t lines = 0;
  uint16_t columns = 0;
  uint16_t cell_width = 0;
  uint16_t cell_height = 0;
  uint16_t pixel_width() const;
  uint16_t pixel_height() const;
  bool operator==(const WindowSize&) const = default;
};

namespace event {
struct MouseCursorDirty {};
struct Title {
  std::string text;
};
struct ResetTitle {};
struct ClipboardStore {
  ClipboardKind kind;
  std::string text;
};
struct ClipboardLoad {
  ClipboardKind kind;
  std::function<std::string(std::string_view)> format;
};
struct ColorRequest {
  size_t index;  // 0..268
  std::function<std::string(Rgb)> format;
};
struct PtyWrite {
  std::string text;
};
struct TextAreaSizeRequest {
  std::function<std::string(WindowSize)> format;
};
struct CursorBlinkingChange {};
struct Wakeup {};
struct Bell {};
struct Exit {};
struct ChildExit {
  int status;  // raw wait status
};
}  // namespace event

using TermEvent = std::variant<event::MouseCursorDirty, event::Title, event::ResetTitle, event::ClipboardStore,
                               event::ClipboardLoad, event::ColorRequest, event::PtyWrite, event::TextAreaSizeRequest,
                               event::CursorBlinkingChange, event::Wakeup, event::Bell, event::Exit, event::ChildExit>;

class EventListener {
 public:
  virtual ~EventListener() = default;
  virtual void send_event(TermEvent event) = 0;
};

// Discards everything (display-only terminals, tests).
class NullListener final : public EventListener {
 public:
  void send_event(TermEvent) override {}
};

}  // namespace qz_terminal_core::term
