#pragma once
// Input events as the platform window delivers them to a window: keys,
// modifier changes, mouse buttons, moves, wheel and file drags.
//
// `PlatformInput` is one event of any kind. Listeners registered for one kind
// see only that kind: a mouse listener receives the event as a
// `PlatformInput` and picks its own alternative (`Window::on_mouse_event`
// does that); key listeners receive a `KeyEvent`, a view of a key down, a key
// up or a modifiers change.
//
// Plain values: any thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "duve/platform/external_paths.h"
#include "duve/geometry.h"
#include "duve/platform/keystroke.h"
#include "duve/units.h"

namespace duve {

struct KeyDownEvent {
  Keystroke keystroke;
  // A repeat of a held key.
  bool is_held = false;
  // The platform asks for the key to reach text input before bindings.
  bool prefer_character_input = false;
};

struct KeyUpEvent {
  Keystroke keystroke;
};

struct ModifiersChangedEvent {
  KeyModifiers modifiers;
  bool capslock = false;
};

enum class MouseButton : uint8_t { Left, Right, Middle, Back, Forward };

struct MouseDownEvent {
  MouseButton button = MouseButton::Left;
  Point<Pixels> position;
  KeyModifiers modifiers;
  size_t click_count = 1;
  // The click that activated the window.
  bool first_mouse = false;
};

struct MouseUpEvent {
  MouseButton button = MouseButton::Left;
  Point<Pixels> position;
  KeyModifiers modifiers;
  size_t click_count = 1;
};

struct MouseMoveEvent {
  Point<Pixels> position;
  std::optional<MouseButton> pressed_button;
  KeyModifiers modifiers;

  bool dragging() const { return pressed_button == MouseButton::Left; }
};

struct MouseExitEvent {
  Point<Pixels> position;
  std::optional<MouseButton> pressed_button;
  KeyModifiers modifiers;
};

struct MousePressureEvent {
  float pressure = 0.0f;
  Point<Pixels> position;
  KeyModifiers modifiers;
};

// A wheel delta: exact pixels (touchpads) or lines (wheels).
struct ScrollDelta {
  enum class Kind : uint8_t { Pixels, Lines };

  Kind kind = Kind::Lines;
  Point<Pixels> pixels;
  Point<float> lines;

  static ScrollDelta in_pixels(Point<Pixels> d) { return {Kind::Pixels, d, {}}; }
  static ScrollDelta in_lines(Point<float> d) { return {Kind::Lines, {}, d}; }

  Point<Pixels> pixel_delta(Pixels line_height) const {
    if (kind == Kind::Pixels) return pixels;
    return {line_height * lines.x, line_height * lines.y};
  }
};

enum class TouchPhase : uint8_t { Started, Moved, Ended };

struct ScrollWheelEvent {
  Point<Pixels> position;
  ScrollDelta delta;
  KeyModifiers modifiers;
  TouchPhase touch_phase = TouchPhase::Moved;
};

struct FileDropEvent {
  struct Entered {
    Point<Pixels> position;
    ExternalPaths paths;
  };
  struct Pending {
    Point<Pixels> position;
  };
  struct Submit {
    Point<Pixels> position;
  };
  struct Exited {};
  std::variant<Entered, Pending, Submit, Exited> kind;
};

using PlatformInput = std::variant<KeyDownEvent, KeyUpEvent, ModifiersChangedEvent, MouseDownEvent, MouseUpEvent,
                                   MouseMoveEvent, MouseExitEvent, MousePressureEvent, ScrollWheelEvent, FileDropEvent>;

// What the window answers the platform for an input.
struct DispatchEventResult {
  bool propagate = true;
  bool default_prevented = false;
};

// A key down, key up or modifiers change, as key listeners see it.
class KeyEvent {
 public:
  KeyEvent(const KeyDownEvent& e) : event_(&e) {}
  KeyEvent(const KeyUpEvent& e) : event_(&e) {}
  KeyEvent(const ModifiersChangedEvent& e) : event_(&e) {}

  template <class E>
  const E* as() const {
    auto* e = std::get_if<const E*>(&event_);
    return e ? *e : nullptr;
  }
  const KeyDownEvent* key_down() const { return as<KeyDownEvent>(); }
  const KeyUpEvent* key_up() const { return as<KeyUpEvent>(); }
  const ModifiersChangedEvent* modifiers_changed() const { return as<ModifiersChangedEvent>(); }

 private:
  std::variant<const KeyDownEvent*, const KeyUpEvent*, const ModifiersChangedEvent*> event_;
};

}  // namespace duve
