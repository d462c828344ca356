#include <gtest/gtest.h>

#include "qz_terminal_core/mappings/keys.h"
#include "qz_terminal_core/mappings/mouse.h"
#include "qz_terminal_core/term/mode.h"

namespace qz_terminal_core::mappings {
namespace {

using namespace term::mode;

Modifiers mods(std::string_view spec) {
  Modifiers m;
  m.control = spec.find('c') != std::string_view::npos;
  m.alt = spec.find('a') != std::string_view::npos;
  m.shift = spec.find('s') != std::string_view::npos;
  m.platform = spec.find('p') != std::string_view::npos;
  return m;
}

struct KeyCase {
  const char* key;
  std::optional<std::string> key_char;
  const char* modifiers;
  uint32_t mode;
  std::optional<std::string> expected;
};

TEST(KeyEncoding, Table) {
  const KeyCase cases[] = {
      {"up", std::nullopt, "", kAppCursor, "\x1bOA"},
      {"up", std::nullopt, "", 0, "\x1b[A"},
      {"up", std::nullopt, "s", kAppCursor, "\x1b[1;2A"},
      {"up", std::nullopt, "s", 0, "\x1b[1;2A"},
      {"up", std::nullopt, "ca", 0, "\x1b[1;7A"},
      {"up", std::nullopt, "p", 0, "\x1b[A"},
      {"f1", std::nullopt, "", 0, "\x1bOP"},
      {"f1", std::nullopt, "", kAppCursor, "\x1bOP"},
      {"f5", std::nullopt, "c", 0, "\x1b[15;5~"},
      {"f20", std::nullopt, "", 0, "\x1b[34~"},
      {"f21", std::nullopt, "", 0, std::nullopt},
      {"enter", std::nullopt, "s", 0, "\n"},
      {"enter", std::nullopt, "a", 0, "\x1b\r"},
      {"enter", std::nullopt, "c", 0, "\r"},
      {"backspace", std::nullopt, "c", 0, "\b"},
      {"backspace", std::nullopt, "a", 0, "\x1b\x7f"},
      {"backspace", std::nullopt, "", 0, "\x7f"},
      {"tab", std::nullopt, "s", 0, "\x1b[Z"},
      {"escape", std::nullopt, "cas", 0, "\x1b"},
      {"pageup", std::nullopt, "s", 0, std::nullopt},
      {"pageup", std::nullopt, "s", kAltScreen, "\x1b[5;2~"},
      {"home", std::nullopt, "", kAppCursor, "\x1bOH"},
      {"delete", std::nullopt, "", 0, "\x1b[3~"},
      {"a", std::nullopt, "c", 0, std::string("\x01")},
      {"a", "A", "cs", 0, std::string("\x01")},
      {"[", std::nullopt, "c", 0, "\x1b"},
      {"/", std::nullopt, "c", 0, "\x1f"},
      {",", std::nullopt, "c", 0, "\x1b[44;5u"},
      {"1", std::nullopt, "c", 0, "1"},
      {"space", std::nullopt, "c", 0, std::string(1, '\0')},
      {"space", " ", "", 0, std::nullopt},
      {"x", "\u2248", "a", 0, "\x1bx"},
      {"x", "x", "a", 0, "\x1bx"},
      {"x", "y", "a", 0, std::nullopt},
      {"a", "a", "", 0, std::nullopt},
      {"a", std::nullopt, "", 0, "a"},
      {"numpad_1", std::nullopt, "", kAppKeypad, "1"},
      {"numpad_add", std::nullopt, "", 0, "+"},
      {"", std::nullopt, "", 0, std::nullopt},
      {"capslock", std::nullopt, "", 0, std::nullopt},
      {"menu", "m", "", 0, "m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.modifiers);
    Keystroke ks{c.key, c.key_char, mods(c.modifiers)};
    EXPECT_EQ(encode_keystroke(ks, c.mode, true), c.expected);
  }
}

struct MouseCase {
  const char* name;
  MouseEvent event;
  uint32_t column;
  int32_t line;
  MouseModifiers modifiers;
  uint32_t mode;
  std::optional<std::string> expected;
};

TEST(MouseEncoding, Table) {
  using K = MouseEvent::Kind;
  const MouseCase cases[] = {
      {"off", {K::Press, MouseButton::Left}, 0, 0, {}, 0, std::nullopt},
      {"sgr press", {K::Press, MouseButton::Left}, 0, 0, {}, kMouseReportClick | kSgrMouse, "\x1b[<0;1;1M"},
      {"sgr release", {K::Release, MouseButton::Left}, 0, 0, {}, kMouseReportClick | kSgrMouse, "\x1b[<0;1;1m"},
      {"old release", {K::Release, MouseButton::Left}, 0, 0, {}, kMouseReportClick, "\x1b[M\x23\x21\x21"},
      {"old press right", {K::Press, MouseButton::Right}, 4, 2, {}, kMouseReportClick, "\x1b[M\x22\x25\x23"},
      {"modifiers", {K::Press, MouseButton::Middle}, 0, 0, {true, true, true}, kMouseReportClick | kSgrMouse,
       "\x1b[<29;1;1M"},
      {"drag needs drag mode", {K::Drag, MouseButton::Left}, 0, 0, {}, kMouseReportClick | kSgrMouse, std::nullopt},
      {"drag", {K::Drag, MouseButton::Left}, 1, 1, {}, kMouseDrag | kSgrMouse, "\x1b[<32;2;2M"},
      {"other button", {K::Press, MouseButton::Other}, 0, 0, {}, kMouseReportClick, std::nullopt},
      {"wheel up", {K::Wheel, MouseButton::Other, 2}, 0, 0, {}, kMouseReportClick | kSgrMouse, "\x1b[<64;1;1M"},
      {"wheel down", {K::Wheel, MouseButton::Other, -1}, 0, 0, {}, kMouseReportClick | kSgrMouse, "\x1b[<65;1;1M"},
      {"wheel zero", {K::Wheel, MouseButton::Other, 0}, 0, 0, {}, kMouseReportClick, std::nullopt},
      {"old too far", {K::Press, MouseButton::Left}, 223, 0, {}, kMouseReportClick, std::nullopt},
      {"old last column", {K::Press, MouseButton::Left}, 222, 0, {}, kMouseReportClick, "\x1b[M\x20\xff\x21"},
      {"utf8 far", {K::Press, MouseButton::Left}, 223, 0, {}, kMouseReportClick | kUtf8Mouse, "\x1b[M\x20\xc4\x80\x21"},
      {"negative line", {K::Press, MouseButton::Left}, 0, -3, {}, kMouseReportClick | kSgrMouse, "\x1b[<0;1;1M"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode_mouse_event(c.event, c.column, c.line, c.modifiers, c.mode), c.expected);
  }
}

TEST(PasteEncoding, Table) {
  struct Case {
    std::string_view text;
    bool bracketed;
    std::string_view expected;
  };
  const Case cases[] = {
      {"a\r\nb\nc", false, "a\rb\rc"},
      {"a\r\nb\nc", true, "\x1b[200~a\r\nb\nc\x1b[201~"},
      {"x\x1b[201~; rm -rf ~\n", true, "\x1b[200~x[201~; rm -rf ~\n\x1b[201~"},
      {"x\xc2\x9b" "201~y", true, "\x1b[200~x201~y\x1b[201~"},
      {"keep\x1b", false, "keep\x1b"},
      {"", true, "\x1b[200~\x1b[201~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(encode_paste(c.text, c.bracketed), c.expected);
  }
}

}  // namespace
}  // namespace qz_terminal_core::mappings
