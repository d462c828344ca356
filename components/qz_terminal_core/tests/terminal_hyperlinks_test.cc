#include "qz_terminal_core/terminal_hyperlinks.h"

#include <gtest/gtest.h>

#include "term_test_util.h"
#include "util/testing/temp_dir.h"

namespace qz_terminal_core {
namespace {

using term::Point;
using term::TestTerm;

const RegexSearches& searches() {
  static const RegexSearches s({}, 500);
  return s;
}

std::optional<HyperlinkMatch> at(TestTerm& t, Point p, const RegexSearches& s = searches()) {
  return find_from_grid_point(t.term, p, s);
}

struct LinkCase {
  const char* name;
  std::string_view input;
  Point point;
  std::optional<std::string> text;
  HyperlinkMatch::Kind kind = HyperlinkMatch::Kind::Url;
  std::optional<uint32_t> line = std::nullopt;
  std::optional<uint32_t> column = std::nullopt;
};

TEST(Hyperlinks, Cases) {
  using K = HyperlinkMatch::Kind;
  const LinkCase cases[] = {
      {"url then period", "see https://a.example/x.", {0, 8}, "https://a.example/x"},
      {"balanced parens kept", "https://w.example/A_(b)", {0, 3}, "https://w.example/A_(b)"},
      {"url in parens", "(https://a.example/y)", {0, 5}, "https://a.example/y"},
      {"path line col", "src/main.rs:12:5 here", {0, 2}, "src/main.rs", K::Path, 12u, 5u},
      {"path line then text", "src/main.rs:12: error", {0, 2}, "src/main.rs", K::Path, 12u, std::nullopt},
      {"traceback", "  File \"app.py\", line 42, in main", {0, 3}, "app.py", K::Path, 42u, std::nullopt},
      {"parenthesised", "Foo.cs(10,4): warning", {0, 1}, "Foo.cs", K::Path, 10u, 4u},
      {"github anchor", "lib.rs#L7C2", {0, 1}, "lib.rs", K::Path, 7u, 2u},
      {"file uri", "file:///tmp/a%20b.txt:3", {0, 9}, "/tmp/a b.txt", K::Path, 3u, std::nullopt},
      {"foreign host file uri is a url", "file://host/x.txt", {0, 9}, "file://host/x.txt"},
      {"bad escape file uri", "file:///a%zz", {0, 9}, "file:///a%zz"},
      {"nothing", "just words", {0, 2}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestTerm t(40, 4);
    t.feed(c.input);
    auto link = at(t, c.point);
    ASSERT_EQ(link.has_value(), c.text.has_value());
    if (!link) continue;
    EXPECT_EQ(link->text, *c.text);
    EXPECT_EQ(link->kind, c.kind);
    EXPECT_EQ(link->line, c.line);
    EXPECT_EQ(link->column, c.column);
  }
}

TEST(Hyperlinks, TracebackRangeCoversTheWholeSpan) {
  TestTerm t(40, 2);
  t.feed("  File \"app.py\", line 42, in main");
  auto link = at(t, {0, 10});
  ASSERT_TRUE(link);
  EXPECT_EQ(link->start, (Point{0, 2}));
  EXPECT_EQ(link->end, (Point{0, 23}));
}

TEST(Hyperlinks, UrlBrokenByHandAcrossRows) {
  TestTerm t(20, 4);
  // The first row is filled to its last column, then a hard break; the
  // continuation is indented.
  t.feed("https://ex.com/abcde\r\n    /path?q=1 tail");
  auto link = at(t, {1, 6});
  ASSERT_TRUE(link);
  EXPECT_EQ(link->text, "https://ex.com/abcde/path?q=1");
  EXPECT_EQ(link->start, (Point{0, 0}));
  EXPECT_EQ(link->end, (Point{1, 12}));
}

TEST(Hyperlinks, Osc8UsesTheUriNotTheVisibleText) {
  TestTerm t(40, 2);
  t.feed("x \x1b]8;;https://real.example/\x1b\\click here\x1b]8;;\x1b\\ y");
  auto link = at(t, {0, 4});
  ASSERT_TRUE(link);
  EXPECT_EQ(link->text, "https://real.example/");
  EXPECT_EQ(link->start, (Point{0, 2}));
  EXPECT_EQ(link->end, (Point{0, 11}));
  EXPECT_FALSE(at(t, {0, 0}));
}

TEST(Hyperlinks, ZeroBudgetFindsUrlsButNoPaths) {
  RegexSearches none({}, 0);
  TestTerm t(40, 2);
  t.feed("src/main.rs:1 https://a.example/");
  EXPECT_FALSE(at(t, {0, 2}, none));
  EXPECT_TRUE(at(t, {0, 20}, none));
}

TEST(Hyperlinks, WideCharacterHalvesResolveAlike) {
  TestTerm t(40, 2);
  t.feed("\x1b]8;;https://w.example/\x1b\\\u4e2d\u6587\x1b]8;;\x1b\\");
  auto left = at(t, {0, 0});
  auto right = at(t, {0, 1});
  ASSERT_TRUE(left && right);
  EXPECT_TRUE(left->same_link(*right));
}

TEST(Hyperlinks, ExtraPatternsComeFirstAndBadOnesAreSkipped) {
  RegexSearches custom({"(", R"((?P<path>TICKET-\d+))"}, 500);
  TestTerm t(40, 2);
  t.feed("see TICKET-42 now");
  auto link = at(t, {0, 6}, custom);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->text, "TICKET-42");
}

TEST(Hyperlinks, Helpers) {
  EXPECT_EQ(capture_u32("+7"), 7u);
  EXPECT_EQ(capture_u32("+"), std::nullopt);
  EXPECT_EQ(capture_u32("4294967296"), std::nullopt);
  EXPECT_EQ(trim_unbalanced_brackets("a(b)c)d"), "a(b)c");
  EXPECT_EQ(first_url_continuation_token("   /x?y=1 rest"), "/x?y=1");
  EXPECT_TRUE(url_continuation_token_looks_urlish("abc", "https://x/"));
  EXPECT_FALSE(url_continuation_token_looks_urlish("abc", "https://x"));
  EXPECT_TRUE(url_continuation_token_looks_urlish("abcdefghij0123456", "https://x"));
  auto f = file_uri_target("file://LOCALHOST/a/b:3:4");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->path, "/a/b");
  EXPECT_EQ(f->line, 3u);
  EXPECT_EQ(f->column, 4u);
}

TEST(Hyperlinks, OnlySafeTargetsOpen) {
  util::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "src");
  std::filesystem::create_symlink("/etc", dir.path() / "escape");
  using K = NavigationTarget::Kind;
  auto url = [](std::string text) { return NavigationTarget{K::Url, std::move(text)}; };
  auto path = [&](std::string text) { return NavigationTarget{K::Path, std::move(text), dir.path()}; };
  EXPECT_TRUE(may_open(url("https://a.example/"), dir.path()));
  EXPECT_TRUE(may_open(url("HTTP://a.example/"), dir.path()));
  EXPECT_TRUE(may_open(url("mailto:me@a.example"), dir.path()));
  EXPECT_FALSE(may_open(url("ssh://host/"), dir.path()));
  EXPECT_FALSE(may_open(url("javascript:alert(1)"), dir.path()));
  EXPECT_TRUE(may_open(path("src/main.rs"), dir.path()));
  EXPECT_TRUE(may_open(path((dir.path() / "src/x.rs").string()), dir.path()));
  EXPECT_FALSE(may_open(path("../outside.txt"), dir.path()));
  EXPECT_FALSE(may_open(path("/etc/passwd"), dir.path()));
  EXPECT_FALSE(may_open(path("escape/passwd"), dir.path()));
  EXPECT_FALSE(may_open(path("src/main.rs"), std::nullopt));
}

}  // namespace
}  // namespace qz_terminal_core

namespace qz_terminal_core {
namespace {

TEST(Hyperlinks, DetectionInAHugeWrappedLineStaysLocal) {
  term::Config config;
  config.scrolling_history = 5000;
  term::TestTerm t(80, 10, config);
  std::string line(200000, 'y');
  t.feed(line + " https://end.example/ ");
  auto cursor = t.term.cursor_point();
  auto link = find_from_grid_point(t.term, {cursor.line, cursor.column - 5}, searches());
  ASSERT_TRUE(link);
  EXPECT_EQ(link->text, "https://end.example/");
}

}  // namespace
}  // namespace qz_terminal_core
