#include "util/text.h"

#include <gtest/gtest.h>

#include "util/provider_ids.h"

namespace util {
namespace {

TEST(TruncateFirstLine, Cases) {
  struct Case {
    std::string_view text;
    size_t max;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", 10, ""},
      {"hello\n", 10, "hello"},
      {"  hello  \nsecond", 10, "hello..."},
      {"abcdef", 3, "abc..."},
      {"\nsecond", 10, "..."},
      {"\n\n", 10, "..."},
      {"line\r\nnext", 10, "line..."},
      {"line\r", 10, "line"},
      {"\u00e9\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9..."},
      {"\u00e9\u00e9", 2, "\u00e9\u00e9"},
      {"\u3000wide\u3000", 10, "wide"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(truncate_first_line(c.text, c.max), c.expected);
  }
}

TEST(TruncateAndTrailoff, Cases) {
  struct Case {
    std::string_view text;
    size_t max;
    std::string_view expected;
  };
  const Case cases[] = {
      {"abcdef", 3, "abc\u2026"},
      {"abc", 3, "abc"},
      {"\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9\u2026"},
      {"\u00e9\u00e9", 2, "\u00e9\u00e9"},
      {"", 0, ""},
      {"a", 0, "\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(truncate_and_trailoff(c.text, c.max), c.expected);
  }
}

TEST(ContainsAsciiCaseInsensitive, Cases) {
  EXPECT_TRUE(text::contains_ascii_case_insensitive("anything", ""));
  EXPECT_TRUE(text::contains_ascii_case_insensitive("", ""));
  EXPECT_TRUE(text::contains_ascii_case_insensitive("press enter to continue", "ENTER"));
  EXPECT_FALSE(text::contains_ascii_case_insensitive("abc", "abcd"));
  EXPECT_FALSE(text::contains_ascii_case_insensitive("caf\u00e9", "CAF\u00c9"));
  EXPECT_TRUE(text::contains_ascii_case_insensitive("caf\u00e9", "CAF\u00e9"));
  EXPECT_TRUE(text::contains_ascii_case_insensitive("xxAb", "ab"));
}

TEST(HermesSessionId, Cases) {
  struct Case {
    std::string_view id;
    bool valid;
  };
  const Case cases[] = {
      {"20260102_030405_abcdef", true},
      {"  20260102_030405_ABCDEF12 \n", true},
      {"20260102_030405_abcde", false},
      {"20260102_030405_abcdef1", false},
      {"20260102_030405_abcdeg", false},
      {"20260102_030405_abcdef_", false},
      {"2026010_030405_abcdef", false},
      {"20260102_03045_abcdef", false},
      {"20260102-030405_abcdef", false},
      {"", false},
      {"   ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(provider_ids::is_valid_hermes_durable_session_id(c.id), c.valid);
  }
}

}  // namespace
}  // namespace util
