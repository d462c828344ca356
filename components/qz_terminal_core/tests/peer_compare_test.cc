// The same byte streams fed to this emulator and to two independent ones
// (libvterm, and xterm.js run headless under node): their screens must read
// the same where the peers agree on the behaviour.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "util/base64.h"
#include "term_test_util.h"
#include "util/json.h"
#include "util/process.h"

#ifdef QZ_HAVE_VTERM
#include <vterm.h>
#endif

namespace qz_terminal_core::term {
namespace {

constexpr unsigned kVterm = 1;
constexpr unsigned kXterm = 2;

struct PeerCase {
  const char* name;
  std::string bytes;
  uint16_t columns;
  uint16_t lines;
  unsigned peers;
  std::optional<GridSize> resize = std::nullopt;
};

std::vector<PeerCase> cases() {
  std::string tui = "\x1b[?1049h\x1b[H\x1b[2J";
  for (int l = 1; l <= 8; ++l) tui += "\x1b[" + std::to_string(l) + ";1H\x1b[3" + std::to_string(l % 8) + "m~\x1b[K";
  tui += "\x1b[1;1H\x1b[7m status \x1b[0m\x1b[4;5Hedit\x1b[2;3r\x1b[3;1H\nscrolled\x1b[r\x1b[8;1H-- INSERT --";
  std::string many;
  for (int i = 0; i < 30; ++i) many += "line " + std::to_string(i) + "\r\n";
  return {
      {"wrap", "hello world, this text wraps around the edge", 10, 5, kVterm | kXterm},
      {"scrolling", many, 12, 4, kVterm | kXterm},
      {"cursor movement", "\x1b[3;4HX\x1b[AY\x1b[2CZ\x1b[5DW\x1b[2BV\x1b[1GU\x1b[2;8fT", 10, 5, kVterm | kXterm},
      {"erase", "aaaaaaaaaa\r\nbbbbbbbbbb\r\ncccccccccc\x1b[2;5H\x1b[1K\x1b[3;3H\x1b[K\x1b[1;6H\x1b[1J", 10, 4,
       kVterm | kXterm},
      {"insert delete erase chars", "abcdefghij\x1b[1;3H\x1b[2@\x1b[1;8H\x1b[1P\x1b[1;2H\x1b[2X", 10, 3,
       kVterm | kXterm},
      {"insert delete lines", "1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[3;1H\x1b[L\x1b[2;1H\x1b[2M\x1b[r", 10, 5,
       kVterm | kXterm},
      {"scroll region", "\x1b[2;4r\x1b[4;1Ha\nb\nc\nd\x1b[r\x1b[5;1He", 10, 5, kVterm | kXterm},
      {"reverse index", "top\x1b[H\x1bM\x1bMnew", 10, 4, kVterm | kXterm},
      {"tabs", "a\tb\tc\r\n\x1b[3g\x1b[5G\x1bH\rx\ty", 20, 3, kVterm | kXterm},
      {"wide characters", "\u4e2d\u6587\u5b57\u7b26\u4e32\u6d4b\u8bd5abc\u4e2d\u6587x", 9, 4, kVterm | kXterm},
      // xterm.js measures emoji with older Unicode tables (one column).
      {"emoji", "ab\U0001F600\U0001F680\U0001F600\U0001F680x", 9, 3, kVterm},
      {"combining", "e\u0301a\u0308o\u0302 done", 10, 2, kVterm | kXterm},
      {"colours keep text", "\x1b[1;31mred\x1b[0m \x1b[38;5;200mpink\x1b[48;2;1;2;3m bg\x1b[0m", 20, 2,
       kVterm | kXterm},
      {"alternate screen", "primary\x1b[?1049h\x1b[Halt text\x1b[?1049l more", 20, 3, kVterm | kXterm},
      {"save restore cursor", "ab\x1b" "7\x1b[3;3Hzz\x1b" "8cd", 10, 4, kVterm | kXterm},
      {"insert mode", "hello\x1b[1;1H\x1b[4hXY\x1b[4l!", 10, 2, kVterm | kXterm},
      {"line drawing", "\x1b(0lqqk\r\nx  x\r\nmqqj\x1b(B", 10, 4, kVterm | kXterm},
      {"repeat", "ab\x1b[3b", 10, 2, kXterm},
      {"tui redraw", tui, 20, 8, kVterm | kXterm},
      {"autowrap off", "\x1b[?7labcdefghijklmnop", 10, 2, kVterm | kXterm},
      {"reflow narrower", "0123456789abcdefghij\r\nshort\r\n$ ", 20, 5, kXterm, GridSize{8, 5}},
      {"reflow wider", "0123456789abcdefghij\r\nshort\r\n$ ", 8, 6, kXterm, GridSize{30, 6}},
  };
}

std::vector<std::string> our_screen(const PeerCase& c) {
  TestTerm t(c.columns, c.lines);
  t.feed(c.bytes);
  if (c.resize) t.term.resize(*c.resize);
  std::vector<std::string> rows;
  for (int32_t l = 0; l < t.term.screen_lines(); ++l) rows.push_back(t.row_text(l));
  return rows;
}

#ifdef QZ_HAVE_VTERM
std::vector<std::string> vterm_screen(const PeerCase& c) {
  VTerm* vt = vterm_new(c.lines, c.columns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, c.bytes.data(), c.bytes.size());
  std::vector<std::string> rows;
  for (int row = 0; row < c.lines; ++row) {
    std::string text;
    for (int col = 0; col < c.columns;) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
      if (cell.chars[0] == 0) {
        text += ' ';
      } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
          util::utf8::append(text, static_cast<char32_t>(cell.chars[i]));
        }
      }
      col += std::max(1, static_cast<int>(cell.width));
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(text);
  }
  vterm_free(vt);
  return rows;
}

TEST(PeerCompare, Libvterm) {
  for (const auto& c : cases()) {
    if (!(c.peers & kVterm)) continue;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(our_screen(c), vterm_screen(c));
  }
}
#endif

// The headless xterm.js package, when installed in the repository's
// git-ignored npm cache.
std::optional<std::filesystem::path> xterm_modules() {
  const char* source = std::getenv("QZ_TEST_SOURCE_DIR");
  if (source == nullptr) return std::nullopt;
  auto modules = std::filesystem::path(source) / "../../.cache/npm/node_modules";
  if (!std::filesystem::exists(modules / "@xterm/headless/package.json")) return std::nullopt;
  if (!util::process::find_program("node", std::getenv("PATH") ? std::getenv("PATH") : "")) return std::nullopt;
  return std::filesystem::weakly_canonical(modules);
}

TEST(PeerCompare, XtermHeadless) {
  auto modules = xterm_modules();
  if (!modules) GTEST_SKIP() << "@xterm/headless or node is not installed";
  std::vector<PeerCase> selected;
  util::Json input = util::Json::array();
  for (auto& c : cases()) {
    if (!(c.peers & kXterm)) continue;
    util::Json j = {{"cols", c.columns}, {"rows", c.lines}, {"data", util::base64_encode(c.bytes)}};
    j["resize"] = c.resize ? util::Json::array({c.resize->columns, c.resize->lines}) : util::Json();
    input.push_back(j);
    selected.push_back(c);
  }
  auto script = std::filesystem::path(std::getenv("QZ_TEST_SOURCE_DIR")) / "tests/peers/xterm_screen.js";
  util::process::Command node("node", {script.string(), modules->string()});
  auto out = util::process::run(node, {.stdin_data = input.dump(), .timeout = std::chrono::seconds(30)});
  ASSERT_TRUE(out) << out.error().to_string();
  ASSERT_TRUE(out->status.success()) << out->stderr_text;
  auto screens = util::json::parse(out->stdout_text);
  ASSERT_TRUE(screens) << out->stdout_text;
  ASSERT_EQ(screens->size(), selected.size());
  for (size_t i = 0; i < selected.size(); ++i) {
    SCOPED_TRACE(selected[i].name);
    std::vector<std::string> theirs = (*screens)[i].get<std::vector<std::string>>();
    // Spaces a program wrote at the end of a row count as text there.
    for (auto& row : theirs) {
      while (!row.empty() && row.back() == ' ') row.pop_back();
    }
    EXPECT_EQ(our_screen(selected[i]), theirs);
  }
}

}  // namespace
}  // namespace qz_terminal_core::term
