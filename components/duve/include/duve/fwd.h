#pragma once
// Forward declarations of the framework types that keyboard and action code
// takes by reference without needing their definitions (listener signatures,
// dispatch entry points).

namespace duve {

class App;
class Window;

// The key event a key listener receives: a key down, a key up or a modifiers
// change. Listeners tell the three apart themselves.
class KeyEvent;
struct ModifiersChangedEvent;

}  // namespace duve
