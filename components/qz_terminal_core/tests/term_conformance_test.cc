// Bytes in, screen out: text, cursor, modes and wrap flags after each stream.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "qz_terminal_core/term/term.h"
#include "term_test_util.h"

namespace qz_terminal_core::term {
namespace {

struct ScreenCase {
  const char* name;
  std::string_view input;
  std::string_view screen;  // rows joined by "\n", trailing blank rows dropped
  Point cursor;
};

TEST(TermConformance, ScreenAndCursor) {
  const ScreenCase cases[] = {
      {"plain", "hello", "hello\n", {0, 5}},
      {"crlf", "ab\r\ncd", "ab\ncd\n", {1, 2}},
      {"lf keeps column", "ab\ncd", "ab\n  cd\n", {1, 4}},
      {"autowrap", "abcdefghijkl", "abcdefghij\nkl\n", {1, 2}},
      {"pending wrap at last column", "abcdefghij", "abcdefghij\n", {0, 9}},
      {"cr cancels pending wrap", "abcdefghij\rX", "Xbcdefghij\n", {0, 1}},
      {"backspace", "abc\b\bX", "aXc\n", {0, 2}},
      {"tab stops", "a\tb", "a       b\n", {0, 9}},
      {"cup", "\x1b[2;3HX", "\n  X\n", {1, 3}},
      {"cup clamps", "\x1b[99;99HX", "\n\n\n\n         X\n", {4, 9}},
      {"cuu cud cuf cub", "\x1b[3;3H\x1b[AX\x1b[2BY\x1b[3CZ\x1b[9DW", "\n  X\n\nW  Y   Z\n", {3, 1}},
      {"el 0", "abcdef\x1b[1;3H\x1b[K", "ab\n", {0, 2}},
      {"el 1", "abcdef\x1b[1;3H\x1b[1K", "   def\n", {0, 2}},
      {"el 2", "abcdef\x1b[2K", "\n", {0, 6}},
      {"ed 0", "ab\r\ncd\r\nef\x1b[2;2H\x1b[J", "ab\nc\n", {1, 1}},
      {"ed 1", "ab\r\ncd\r\nef\x1b[2;1H\x1b[1J", "\n d\nef\n", {1, 0}},
      {"ed 2", "ab\r\ncd\x1b[2J", "\n", {1, 2}},
      {"ich", "abcd\x1b[1;2H\x1b[2@", "a  bcd\n", {0, 1}},
      {"dch", "abcdef\x1b[1;2H\x1b[2P", "adef\n", {0, 1}},
      {"ech", "abcdef\x1b[1;2H\x1b[3X", "a   ef\n", {0, 1}},
      {"il", "a\r\nb\r\nc\x1b[2;1H\x1b[L", "a\n\nb\nc\n", {1, 0}},
      {"dl", "a\r\nb\r\nc\x1b[1;1H\x1b[M", "b\nc\n", {0, 0}},
      {"scroll region lf", "\x1b[2;3r\x1b[3;1Ha\nb\nc", "\n b\n  c\n", {2, 3}},
      {"reverse index at top", "a\x1b[H\x1bMb", "b\na\n", {0, 1}},
      {"su", "a\r\nb\r\nc\x1b[S", "b\nc\n", {2, 1}},
      {"sd", "a\r\nb\x1b[T", "\na\nb\n", {1, 1}},
      {"rep", "x\x1b[4b", "xxxxx\n", {0, 5}},
      {"decsc decrc", "ab\x1b" "7\x1b[3;5Hz\x1b" "8c", "abc\n\n    z\n", {0, 3}},
      {"line drawing", "\x1b(0lqk\x1b(Bq", "\u250c\u2500\u2510q\n", {0, 4}},
      {"wide char", "\u4e2d\u6587", "\u4e2d\u6587\n", {0, 4}},
      {"wide char wraps early", "abcdefghi\u4e2d", "abcdefghi\n\u4e2d\n", {1, 2}},
      {"combining mark", "e\u0301x", "e\u0301x\n", {0, 2}},
      {"emoji", "\U0001F600!", "\U0001F600!\n", {0, 3}},
      {"invalid utf8", "a\xff" "b\xe4\xb8" "c", "a\uFFFDb\uFFFDc\n", {0, 5}},
      {"osc ignored", "\x1b]0;title\x07x", "x\n", {0, 1}},
      {"dcs ignored", "\x1bPq#0;2;0;0;0\x1b\\y", "y\n", {0, 1}},
      {"can aborts csi", "\x1b[1\x18z", "z\n", {0, 1}},
      {"csi split across calls", "\x1b[2;2Hq", "\n q\n", {1, 2}},
      {"origin mode", "\x1b[2;4r\x1b[?6h\x1b[1;1HX", "\nX\n", {1, 1}},
      {"cha vpa", "\x1b[5G\x1b[3dX", "\n\n    X\n", {2, 5}},
      {"ris", "abc\x1b" "cd", "d\n", {0, 1}},
      {"decaln", "\x1b#8", "EEEEEEEEEE\nEEEEEEEEEE\nEEEEEEEEEE\nEEEEEEEEEE\nEEEEEEEEEE\n", {0, 0}},
      {"no autowrap", "\x1b[?7labcdefghijkl", "abcdefghil\n", {0, 9}},
      {"insert mode", "abc\x1b[1;1H\x1b[4hX", "Xabc\n", {0, 1}},
      {"nel", "ab\x1b" "Ecd", "ab\ncd\n", {1, 2}},
      {"cbt", "\x1b[1;12H\x1b[Z", "\n", {0, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestTerm t(10, 5);
    if (std::string_view(c.name) == "csi split across calls") {
      t.feed(c.input.substr(0, 3));
      t.feed(c.input.substr(3));
    } else {
      t.feed(c.input);
    }
    EXPECT_EQ(t.screen_text(), c.screen);
    EXPECT_EQ(t.term.cursor_point(), c.cursor);
  }
}

TEST(TermConformance, WrapFlags) {
  TestTerm t(5, 4);
  t.feed("abcdefg\r\nxy");
  EXPECT_TRUE(t.term.grid().row(0).wrapped());
  EXPECT_FALSE(t.term.grid().row(1).wrapped());
  EXPECT_FALSE(t.term.grid().row(2).wrapped());
  // A wide character that does not fit leaves a leading spacer and wraps.
  TestTerm w(5, 3);
  w.feed("abcd\u4e2d");
  EXPECT_TRUE(w.term.grid().row(0).wrapped());
  EXPECT_TRUE(w.cell(0, 4).has_flag(flags::kLeadingWideCharSpacer));
  EXPECT_TRUE(w.cell(1, 0).has_flag(flags::kWideChar));
  EXPECT_TRUE(w.cell(1, 1).has_flag(flags::kWideCharSpacer));
}

TEST(TermConformance, OverwritingHalfAWideCharClearsIt) {
  TestTerm t(10, 2);
  t.feed("\u4e2d\u6587\x1b[1;2Hx");
  EXPECT_EQ(t.row_text(0), " x\u6587");
  EXPECT_FALSE(t.cell(0, 0).has_flag(flags::kWideChar));
}

struct AttrCase {
  const char* name;
  std::string_view sgr;
  uint16_t flags;
  Color fg;
  Color bg;
};

TEST(TermConformance, Attributes) {
  const AttrCase cases[] = {
      {"bold", "1", flags::kBold, Color::named(kForeground), Color::named(kBackground)},
      {"dim italic", "2;3", flags::kDim | flags::kItalic, Color::named(kForeground), Color::named(kBackground)},
      {"underline styles", "4:3", flags::kUndercurl, Color::named(kForeground), Color::named(kBackground)},
      {"double underline", "21", flags::kDoubleUnderline, Color::named(kForeground), Color::named(kBackground)},
      {"inverse hidden strike", "7;8;9", flags::kInverse | flags::kHidden | flags::kStrikeout,
       Color::named(kForeground), Color::named(kBackground)},
      {"ansi colours", "31;42", 0, Color::named(kRed), Color::named(kGreen)},
      {"bright colours", "91;102", 0, Color::named(kBrightRed), Color::named(kBrightGreen)},
      {"256 colours", "38;5;196;48;5;17", 0, Color::indexed(196), Color::indexed(17)},
      {"rgb", "38;2;1;2;3;48:2::4:5:6", 0, Color::rgb(1, 2, 3), Color::rgb(4, 5, 6)},
      {"reset parts", "1;4;31;22;24;39", 0, Color::named(kForeground), Color::named(kBackground)},
      {"reset all", "1;31;0", 0, Color::named(kForeground), Color::named(kBackground)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestTerm t(10, 2);
    t.feed(std::string("\x1b[") + std::string(c.sgr) + "mX");
    const Cell& cell = t.cell(0, 0);
    EXPECT_EQ(cell.flags, c.flags);
    EXPECT_EQ(cell.fg, c.fg);
    EXPECT_EQ(cell.bg, c.bg);
  }
}

TEST(TermConformance, UnderlineColourAndHyperlinkAreExtras) {
  TestTerm t(20, 2);
  t.feed("\x1b[4;58:2::10:20:30m\x1b]8;id=x;https://a.example/\x1b\\ab\x1b]8;;\x1b\\c");
  const Row& row = t.term.grid().row(0);
  const CellExtra* a = row.extra(row[0]);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->underline_color, Color::rgb(10, 20, 30));
  ASSERT_TRUE(a->hyperlink);
  EXPECT_EQ(a->hyperlink->uri, "https://a.example/");
  EXPECT_EQ(a->hyperlink->id, "x");
  EXPECT_TRUE(row.extra(row[1])->same_link(*a));
  EXPECT_FALSE(row.extra(row[2])->hyperlink);
}

TEST(TermConformance, BackgroundColourErase) {
  TestTerm t(4, 2);
  t.feed("\x1b[44m\x1b[2J");
  EXPECT_EQ(t.cell(1, 3).bg, Color::named(kBlue));
}

struct ModeCase {
  std::string_view input;
  uint32_t set;
  uint32_t cleared;
};

TEST(TermConformance, Modes) {
  const ModeCase cases[] = {
      {"\x1b[?1h", mode::kAppCursor, 0},
      {"\x1b[?25l", 0, mode::kShowCursor},
      {"\x1b[?1000h", mode::kMouseReportClick, 0},
      {"\x1b[?1000h\x1b[?1002h", mode::kMouseDrag, mode::kMouseReportClick},
      {"\x1b[?1003h", mode::kMouseMotion, 0},
      {"\x1b[?1006h", mode::kSgrMouse, 0},
      {"\x1b[?1005h", mode::kUtf8Mouse, 0},
      {"\x1b[?1007l", 0, mode::kAlternateScroll},
      {"\x1b[?2004h", mode::kBracketedPaste, 0},
      {"\x1b[?1049h", mode::kAltScreen, 0},
      {"\x1b[?1049h\x1b[?1049l", 0, mode::kAltScreen},
      {"\x1b[4h", mode::kInsert, 0},
      {"\x1b[20h", mode::kLineFeedNewLine, 0},
      {"\x1b=", mode::kAppKeypad, 0},
      {"\x1b[?1;2004h\x1b[!p", mode::kBracketedPaste, mode::kAppCursor},
      {"\x1b[?1004h", mode::kFocusInOut, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    TestTerm t(10, 3);
    t.feed(c.input);
    EXPECT_EQ(t.term.mode() & c.set, c.set);
    EXPECT_EQ(t.term.mode() & c.cleared, 0u);
  }
}

TEST(TermConformance, AlternateScreenKeepsPrimaryAndCursor) {
  TestTerm t(10, 3);
  t.feed("shell$ ");
  t.feed("\x1b[?1049h\x1b[Hfull screen");
  EXPECT_EQ(t.row_text(0), "full scree");
  t.feed("\x1b[?1049l");
  EXPECT_EQ(t.screen_text(), "shell$\n");
  EXPECT_EQ(t.term.cursor_point(), (Point{0, 7}));
}

TEST(TermConformance, ScrollbackAndRingReuse) {
  Config config;
  config.scrolling_history = 5;
  TestTerm t(10, 2, config);
  for (int i = 0; i < 20; ++i) t.feed(fmt::format("l{}\r\n", i));
  EXPECT_EQ(t.term.grid().history_size(), 5u);
  EXPECT_EQ(t.all_text(), "l14\nl15\nl16\nl17\nl18\nl19\n");
  t.feed("\x1b[3J");
  EXPECT_EQ(t.term.grid().history_size(), 0u);
}

TEST(TermConformance, ScrollbackIsCappedAt100000Lines) {
  Config config;
  config.scrolling_history = 1'000'000;
  TestTerm t(10, 2, config);
  EXPECT_EQ(t.term.grid().max_history(), kMaxScrollingHistory);
}

struct ReplyCase {
  const char* name;
  std::string_view input;
  std::string_view reply;
};

TEST(TermConformance, Replies) {
  const ReplyCase cases[] = {
      {"primary da", "\x1b[c", "\x1b[?62;22c"},
      {"secondary da", "\x1b[>c", "\x1b[>0;10;1c"},
      {"dsr ok", "\x1b[5n", "\x1b[0n"},
      {"cursor position", "\x1b[3;4H\x1b[6n", "\x1b[3;4R"},
      {"decrqm set", "\x1b[?2004h\x1b[?2004$p", "\x1b[?2004;1$y"},
      {"decrqm reset", "\x1b[?1$p", "\x1b[?1;2$y"},
      {"decrqm unknown", "\x1b[?9999$p", "\x1b[?9999;0$y"},
      {"ansi decrqm", "\x1b[4$p", "\x1b[4;2$y"},
      {"text area in cells", "\x1b[18t", "\x1b[8;3;10t"},
      {"title report never answered", "\x1b]2;rm -rf ~\x07\x1b[21t\x1b[20t", ""},
      {"xtversion", "\x1b[>q", "\x1bP>|Quorvex\x1b\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestTerm t(10, 3);
    t.feed(c.input);
    EXPECT_EQ(t.listener.replies(), c.reply);
  }
}

TEST(TermConformance, TitlesAndColourQueries) {
  TestTerm t(10, 3);
  t.feed("\x1b]0;hello\x07\x1b]2;\x1b\\\x1b]11;?\x07\x1b]4;1;rgb:ff/00/80\x1b\\\x1b]4;1;?\x1b\\");
  auto& ev = t.listener.events;
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(std::get<event::Title>(ev[0]).text, "hello");
  EXPECT_TRUE(std::holds_alternative<event::ResetTitle>(ev[1]));
  auto& bg = std::get<event::ColorRequest>(ev[2]);
  EXPECT_EQ(bg.index, kBackground);
  EXPECT_EQ(bg.format(Rgb{0x12, 0x34, 0x56}), "\x1b]11;rgb:1212/3434/5656\x07");
  auto& slot = std::get<event::ColorRequest>(ev[3]);
  EXPECT_EQ(slot.index, 1u);
  EXPECT_EQ(slot.format(Rgb{1, 2, 3}), "\x1b]4;1;rgb:0101/0202/0303\x1b\\");
  EXPECT_EQ(t.term.color(1), (Rgb{0xff, 0x00, 0x80}));
}

TEST(TermConformance, ClipboardReadsRefusedByDefaultWritesCapped) {
  {
    TestTerm t(10, 3);
    t.feed("\x1b]52;c;?\x07\x1b]52;c;aGVsbG8=\x07");
    ASSERT_EQ(t.listener.events.size(), 1u);
    auto& store = std::get<event::ClipboardStore>(t.listener.events[0]);
    EXPECT_EQ(store.text, "hello");
  }
  {
    Config config;
    config.allow_clipboard_read = true;
    config.max_clipboard_store_bytes = 4;
    TestTerm t(10, 3, config);
    t.feed("\x1b]52;c;?\x07\x1b]52;c;aGVsbG8=\x07\x1b]52;c;aGk=\x07");
    ASSERT_EQ(t.listener.events.size(), 2u);
    auto& load = std::get<event::ClipboardLoad>(t.listener.events[0]);
    EXPECT_EQ(load.format("hi"), "\x1b]52;c;aGk=\x07");
    EXPECT_EQ(std::get<event::ClipboardStore>(t.listener.events[1]).text, "hi");
  }
}

TEST(TermConformance, BellAndCursorStyle) {
  TestTerm t(10, 3);
  t.feed("\x07\x1b[5 q");
  ASSERT_EQ(t.listener.events.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<event::Bell>(t.listener.events[0]));
  EXPECT_TRUE(std::holds_alternative<event::CursorBlinkingChange>(t.listener.events[1]));
  EXPECT_EQ(t.term.cursor_style(), (CursorStyle{CursorShape::Beam, true}));
  t.feed("\x1b[0 q");
  EXPECT_EQ(t.term.cursor_style(), CursorStyle{});
}

TEST(TermConformance, DisplayOffsetFollowsNewOutputWhileScrolledBack) {
  TestTerm t(10, 2);
  for (int i = 0; i < 10; ++i) t.feed(fmt::format("{}\r\n", i));
  t.term.scroll_display(Scroll::delta(3));
  EXPECT_EQ(t.term.display_offset(), 3u);
  t.feed("x\r\n");
  EXPECT_EQ(t.term.display_offset(), 4u);
  t.term.scroll_display(Scroll::delta(1000));
  EXPECT_EQ(t.term.display_offset(), t.term.grid().history_size());
  t.term.scroll_display(Scroll::bottom());
  EXPECT_EQ(t.term.display_offset(), 0u);
}

}  // namespace
}  // namespace qz_terminal_core::term
