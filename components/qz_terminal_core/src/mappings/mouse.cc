#include "qz_terminal_core/mappings/mouse.h"

#include <fmt/format.h>

#include <algorithm>

#include "qz_terminal_core/term/mode.h"
#include "util/utf8.h"

namespace qz_terminal_core::mappings {

std::optional<std::string> encode_mouse_event(const MouseEvent& event, uint32_t column, int32_t line,
                                              const MouseModifiers& modifiers, uint32_t mode) {
  using term::mode::kMouseDrag;
  using term::mode::kMouseMode;
  using term::mode::kMouseMotion;
  if (!(mode & kMouseMode)) return std::nullopt;
  int code = 0;
  switch (event.kind) {
    case MouseEvent::Kind::Press:
    case MouseEvent::Kind::Release:
    case MouseEvent::Kind::Drag:
      if (event.button == MouseButton::Other) return std::nullopt;
      code = static_cast<int>(event.button);
      if (event.kind == MouseEvent::Kind::Drag) {
        if (!(mode & (kMouseDrag | kMouseMotion))) return std::nullopt;
        code += 32;
      }
      break;
    case MouseEvent::Kind::Wheel:
      if (event.wheel_lines == 0) return std::nullopt;
      code = event.wheel_lines > 0 ? 64 : 65;
      break;
  }
  if (modifiers.shift) code += 4;
  if (modifiers.alt) code += 8;
  if (modifiers.control) code += 16;
  const uint32_t x = column == UINT32_MAX ? UINT32_MAX : column + 1;
  const uint32_t y = static_cast<uint32_t>(std::max(line, 0)) + 1;
  const bool release = event.kind == MouseEvent::Kind::Release;
  if (mode & term::mode::kSgrMouse) return fmt::format("\x1b[<{};{};{}{}", code, x, y, release ? 'm' : 'M');
  if (release) code = (code & ~3) | 3;
  std::string out = "\x1b[M";
  out += static_cast<char>(code + 32);
  if (mode & term::mode::kUtf8Mouse) {
    for (uint32_t v : {x, y}) {
      uint32_t c = std::min<uint32_t>(v + 32, 2047);
      util::utf8::append(out, static_cast<char32_t>(c));
    }
    return out;
  }
  if (x + 32 > 255 || y + 32 > 255) return std::nullopt;
  out += static_cast<char>(x + 32);
  out += static_cast<char>(y + 32);
  return out;
}

}  // namespace qz_terminal_core::mappings
