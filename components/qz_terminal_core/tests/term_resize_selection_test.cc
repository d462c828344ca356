// Reflow on resize, selection by type, and chunked search.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "qz_terminal_core/term/search.h"
#include "qz_terminal_core/term/term.h"
#include "term_test_util.h"

namespace qz_terminal_core::term {
namespace {

TEST(TermResize, NarrowingReflowsAndWideningJoins) {
  TestTerm t(10, 4);
  t.feed("abcdefghij12\r\nxy");
  EXPECT_EQ(t.screen_text(), "abcdefghij\n12\nxy\n");
  t.term.resize({5, 4});
  EXPECT_EQ(t.all_text(), "abcde\nfghij\n12\nxy\n");
  EXPECT_TRUE(t.term.grid().row(0).wrapped());
  EXPECT_FALSE(t.term.grid().row(2).wrapped());
  EXPECT_EQ(t.term.cursor_point(), (Point{3, 2}));
  t.term.resize({20, 4});
  EXPECT_EQ(t.screen_text(), "abcdefghij12\nxy\n");
  EXPECT_EQ(t.term.cursor_point(), (Point{1, 2}));
}

TEST(TermResize, NarrowingPushesLinesIntoHistoryAndBack) {
  TestTerm t(10, 3);
  t.feed("0123456789abcdefghij\r\nlast");
  t.term.resize({5, 3});
  EXPECT_EQ(t.term.grid().history_size(), 2u);
  EXPECT_EQ(t.screen_text(), "abcde\nfghij\nlast\n");
  t.term.resize({10, 3});
  EXPECT_EQ(t.term.grid().history_size(), 0u);
  EXPECT_EQ(t.screen_text(), "0123456789\nabcdefghij\nlast\n");
}

TEST(TermResize, KeepsScrollbackAndSelection) {
  TestTerm t(8, 2);
  for (int i = 0; i < 6; ++i) t.feed(fmt::format("line{}\r\n", i));
  ASSERT_EQ(t.term.grid().history_size(), 5u);
  // Select "line1" in the history.
  t.term.start_selection(SelectionType::Simple, {-4, 0}, Side::Left);
  t.term.update_selection({-4, 4}, Side::Right);
  ASSERT_EQ(t.term.selection_to_string(), "line1");
  t.term.resize({3, 2});
  EXPECT_EQ(t.term.selection_to_string(), "line1");
  t.term.resize({12, 6});
  EXPECT_EQ(t.term.selection_to_string(), "line1");
  EXPECT_EQ(t.all_text(), "line0\nline1\nline2\nline3\nline4\nline5\n");
}

TEST(TermResize, WideCharacterMovesWhole) {
  TestTerm t(6, 3);
  t.feed("ab\u4e2d\u6587x");
  t.term.resize({3, 3});
  EXPECT_EQ(t.all_text(), "ab\n\u4e2d\n\u6587x\n");
  EXPECT_TRUE(t.cell(0, 2).has_flag(flags::kLeadingWideCharSpacer));
}

TEST(TermResize, PendingWrapCursorFollowsText) {
  TestTerm t(4, 3);
  t.feed("abcd");
  t.term.resize({6, 3});
  EXPECT_EQ(t.term.cursor_point(), (Point{0, 4}));
  t.feed("e");
  EXPECT_EQ(t.row_text(0), "abcde");
}

TEST(TermResize, AlternateScreenIsCutNotReflowed) {
  TestTerm t(6, 3);
  t.feed("\x1b[?1049habcdef");
  t.term.resize({3, 3});
  EXPECT_EQ(t.screen_text(), "abc\n");
  t.feed("\x1b[?1049l");
  EXPECT_EQ(t.term.grid().columns(), 3);
}

TEST(TermSelection, ByType) {
  TestTerm t(20, 3);
  t.feed("foo bar(baz) qux\r\nnext line");
  struct Case {
    SelectionType type;
    Point start;
    Side start_side;
    Point end;
    Side end_side;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {SelectionType::Simple, {0, 4}, Side::Left, {0, 6}, Side::Right, "bar"},
      {SelectionType::Simple, {0, 4}, Side::Right, {0, 6}, Side::Right, "ar"},
      {SelectionType::Simple, {0, 4}, Side::Left, {0, 4}, Side::Left, std::nullopt},
      {SelectionType::Simple, {0, 6}, Side::Right, {0, 4}, Side::Left, "bar"},
      {SelectionType::Simple, {0, 13}, Side::Left, {1, 3}, Side::Right, "qux\nnext"},
      {SelectionType::Semantic, {0, 9}, Side::Left, {0, 9}, Side::Right, "baz"},
      {SelectionType::Semantic, {0, 5}, Side::Left, {0, 14}, Side::Right, "bar(baz) qux"},
      {SelectionType::Lines, {0, 3}, Side::Left, {0, 3}, Side::Right, "foo bar(baz) qux\n"},
      {SelectionType::Lines, {0, 3}, Side::Left, {1, 0}, Side::Right, "foo bar(baz) qux\nnext line\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " " << c.start.column);
    t.term.start_selection(c.type, c.start, c.start_side);
    t.term.update_selection(c.end, c.end_side);
    EXPECT_EQ(t.term.selection_to_string(), c.text);
  }
}

TEST(TermSelection, WordAndLineSpanSoftWraps) {
  TestTerm t(5, 3);
  t.feed("ab cdefgh ij");
  t.term.start_selection(SelectionType::Semantic, {1, 1}, Side::Left);
  EXPECT_EQ(t.term.selection_to_string(), "cdefgh");
  t.term.start_selection(SelectionType::Lines, {1, 0}, Side::Left);
  EXPECT_EQ(t.term.selection_to_string(), "ab cdefgh ij\n");
}

TEST(TermSelection, MovesWithScrollAndClearsOnOverwrite) {
  TestTerm t(10, 3);
  t.feed("keep\r\n");
  t.term.start_selection(SelectionType::Simple, {0, 0}, Side::Left);
  t.term.update_selection({0, 3}, Side::Right);
  t.feed("\r\n\r\n\r\n");
  ASSERT_TRUE(t.term.selection());
  EXPECT_EQ(t.term.selection()->start.point.line, -2);
  EXPECT_EQ(t.term.selection_to_string(), "keep");
  t.term.start_selection(SelectionType::Simple, {2, 0}, Side::Left);
  t.term.update_selection({2, 3}, Side::Right);
  t.feed("zz");
  EXPECT_FALSE(t.term.selection());
}

TEST(TermSearch, FindsAcrossHistoryInSteps) {
  TestTerm t(10, 3);
  for (int i = 0; i < 50; ++i) t.feed(fmt::format("row {}\r\n", i));
  t.feed("a longer row 7");
  auto regex = Regex::compile("row 7\\b|ROW 49", {.case_insensitive = true});
  ASSERT_TRUE(regex);
  GridSearch search(*regex);
  int steps = 0;
  while (!search.step(t.term, 4)) ++steps;
  EXPECT_GT(steps, 5);
  auto matches = search.matches(t.term);
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(t.term.bounds_to_string(matches[0].start, matches[0].end), "row 7");
  EXPECT_EQ(t.term.bounds_to_string(matches[1].start, matches[1].end), "row 49");
  // The last match spans a soft wrap.
  EXPECT_EQ(matches[2].start.line + 1, matches[2].end.line);
}

TEST(TermSearch, PositionsSurviveScrollingBetweenSteps) {
  TestTerm t(10, 3);
  for (int i = 0; i < 20; ++i) t.feed(fmt::format("n{}\r\n", i));
  GridSearch search(*Regex::compile("n3\\b"));
  search.step(t.term, 2);
  t.feed("more\r\nmore\r\n");
  while (!search.step(t.term, 2)) {
  }
  auto matches = search.matches(t.term);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(t.term.bounds_to_string(matches[0].start, matches[0].end), "n3");
}

TEST(TermSearch, MatchesAreCapped) {
  TestTerm t(20, 3);
  t.feed("aaaaaaaaaaaaaaaa");
  GridSearch search(*Regex::compile("a"), {.max_matches = 5});
  EXPECT_TRUE(search.step(t.term, 100));
  EXPECT_TRUE(search.truncated());
  EXPECT_EQ(search.matches(t.term).size(), 5u);
}

TEST(TermSearch, InvalidPatternIsAnError) {
  auto regex = Regex::compile("(unclosed");
  ASSERT_FALSE(regex);
  EXPECT_NE(regex.error().message().find("invalid pattern"), std::string_view::npos);
}

}  // namespace
}  // namespace qz_terminal_core::term

namespace qz_terminal_core::term {
namespace {

TEST(TermSearch, OneVeryLongLineIsSearchedInBoundedSteps) {
  Config config;
  config.scrolling_history = 5000;
  TestTerm t(80, 10, config);
  std::string line(100000, 'x');
  line.replace(50000, 6, "needle");
  t.feed(line);
  GridSearch search(*Regex::compile("needle"));
  int steps = 1;
  while (!search.step(t.term, 100)) ++steps;
  EXPECT_GE(steps, 12);
  ASSERT_EQ(search.matches(t.term).size(), 1u);
}

}  // namespace
}  // namespace qz_terminal_core::term
