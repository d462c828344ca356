#pragma once
// Mouse input to xterm mouse reports (normal, UTF-8 and SGR encodings).

#include <cstdint>
#include <optional>
#include <string>

namespace qz_terminal_core::mappings {

enum class MouseButton : uint8_t { Left, Middle, Right, Other };

struct MouseEvent {
  enum class Kind : uint8_t { Press, Release, Drag, Wheel };
  Kind kind = Kind::Press;
  MouseButton button = MouseButton::Left;
  int32_t wheel_lines = 0;  // positive towards older output
};

struct MouseModifiers {
  bool shift = false;
  bool alt = false;
  bool control = false;
};

// Nothing when mouse reporting is off or the event is not reported.
std::optional<std::string> encode_mouse_event(const MouseEvent& event, uint32_t column, int32_t line,
                                              const MouseModifiers& modifiers, uint32_t mode);

}  // namespace qz_terminal_core::mappings
