#include "agent/notification_text.h"

#include <gtest/gtest.h>

namespace qz_agent {
namespace {

TEST(AgentNotificationText, MarkdownToDisplayText) {
  struct Case {
    std::string_view markdown;
    std::string_view expected;
  };
  const Case cases[] = {
      {"**Fixed** the `parser` in [the docs](http://x.example)", "Fixed the parser in the docs"},
      {"# Plan\n\n- [x] write tests\n- [ ] ship", "Plan\ndone write tests\ntodo ship"},
      {"Before\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nAfter", "Before\nAfter"},
      {"Summary of work | File | Lines | Status |", "Summary of work"},
      {"left | right", "left | right"},
      {"words | a | b", "words | a | b"},
      {"----|:--:|", ""},
      {"x | this cell is much longer than forty bytes for sure | b | c |", "x | this cell is much longer than forty bytes for sure | b | c |"},
      {"x | a, b | c | d | e |", "x | a, b"},  // the comma fails the first bar, not the second
      {"x | one two three four five six seven | c | d |", "x | one two three four five six seven | c | d |"},
      {"lots   of\t spaces", "lots of spaces"},
      {"line one  \nline two", "line one\nline two"},
      {"<div>html</div>", ""},
      {"```\ncode block\n```\nafter", "code block\nafter"},
      {"a &amp; b", "a & b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_notification_display_text(c.markdown), c.expected) << c.markdown;
  }
}

TEST(AgentNotificationText, BoundaryOnlyAfterText) {
  std::string buffer;
  push_notification_text_boundary(buffer);
  EXPECT_EQ(buffer, "");
  buffer = "text ";
  push_notification_text_boundary(buffer);
  EXPECT_EQ(buffer, "text ");
  buffer = "text\xC2\xA0";  // ends in a non-breaking space
  push_notification_text_boundary(buffer);
  EXPECT_EQ(buffer, "text\xC2\xA0");
  buffer = "text";
  push_notification_text_boundary(buffer);
  EXPECT_EQ(buffer, "text\n");
}

TEST(AgentNotificationText, BodyChoosesTheFirstMemberWithText) {
  EXPECT_EQ(notification_body(nullptr), std::nullopt);
  HookNotificationContext c;
  c.message_excerpt = "| a | b |\n|---|---|";
  c.title = "  Title ";
  c.tool_name = "Bash";
  EXPECT_EQ(notification_body(&c), "Title");  // the excerpt normalised to nothing

  c.title.reset();
  c.user_input_request = NotificationUserInputRequest{"r", {}};
  EXPECT_EQ(notification_body(&c), "Input requested");  // never reaches the tool
  c.user_input_request->questions = {{"q", "  ", false, {}}};
  EXPECT_EQ(notification_body(&c), "Input requested");
  c.user_input_request->questions = {{"q", "Deploy **now**?", false, {}}};
  EXPECT_EQ(notification_body(&c), "Deploy now?");
  c.user_input_request->questions.resize(3);
  EXPECT_EQ(notification_body(&c), "3 questions require input");

  HookNotificationContext tool_only;
  tool_only.tool_name = " Edit ";
  EXPECT_EQ(notification_body(&tool_only), "Approval requested for Edit.");
}

}  // namespace
}  // namespace qz_agent
