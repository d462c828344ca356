#include "agent/hook_payload.h"

#include <gtest/gtest.h>

#include "base64.h"
#include "util/base64.h"

namespace qz_agent {
namespace {

std::optional<HookNotificationContext> context(std::string_view payload, unsigned depth = 2) {
  return notification_context_from_source_payload_inner(payload, depth);
}

TEST(AgentHookPayload, MessageTitleAndToolKeys) {
  auto c = context(R"({"message_excerpt":"  ","message":"  done here ","title":" T ","toolName":"Bash"})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->message_excerpt, "done here");
  EXPECT_EQ(c->title, "T");
  EXPECT_EQ(c->tool_name, "Bash");
  EXPECT_EQ(c->user_input_request, std::nullopt);

  c = context(R"({"last-assistant-message":"first","message":"second"})");
  EXPECT_EQ(c->message_excerpt, "first");

  EXPECT_EQ(context(R"({"unrelated":1})"), std::nullopt);
  EXPECT_EQ(context("[1,2]"), std::nullopt);
  EXPECT_EQ(context("not json"), std::nullopt);
}

TEST(AgentHookPayload, QuestionsFromToolInput) {
  auto c = context(R"({
    "toolName": "AskUserQuestion", "tool_use_id": "  call-7 ",
    "tool_input": {"questions": [
      {"header": "Pick", "question": " Which? ", "options": [{"label": "A"}, {"label": "B", "description": " why "}]},
      {"question": "No options", "options": []},
      {"question": "Third", "options": [{"label": "x", "value": "vx"}], "multiple": "true", "multiSelect": true}
    ]}})");
  ASSERT_TRUE(c && c->user_input_request);
  const auto& r = *c->user_input_request;
  EXPECT_EQ(r.request_id, "call-7");
  ASSERT_EQ(r.questions.size(), 2u);
  EXPECT_EQ(r.questions[0].id, "Pick");
  EXPECT_EQ(r.questions[0].question, "Which?");
  EXPECT_EQ(r.questions[0].options[0], (NotificationUserInputOption{"option-1", "A", std::nullopt}));
  EXPECT_EQ(r.questions[0].options[1], (NotificationUserInputOption{"option-2", "B", "why"}));
  EXPECT_EQ(r.questions[1].id, "question-3");  // positions count skipped elements
  EXPECT_EQ(r.questions[1].options[0].id, "vx");
  EXPECT_FALSE(r.questions[1].multi_select);  // "multiple" present but not a boolean

  // Without a call id the tool name is the request id; a padded tool name
  // does not take the tool route at all.
  c = context(R"({"toolName":"AskUserQuestion","toolInput":{"questions":[{"question":"q","options":[{"label":"l"}]}]}})");
  EXPECT_EQ(c->user_input_request->request_id, "AskUserQuestion");
  c = context(R"({"toolName":" AskUserQuestion","toolInput":{"questions":[{"question":"q","options":[{"label":"l"}]}]}})");
  EXPECT_EQ(c->user_input_request, std::nullopt);
}

TEST(AgentHookPayload, OpenCodeAndFunctionCallForms) {
  auto c = context(R"({"type":"question.asked","properties":{"id":"q-1",
      "questions":[{"question":"Go?","options":[{"label":"yes"}],"multiple":true}]}})");
  ASSERT_TRUE(c && c->user_input_request);
  EXPECT_EQ(c->user_input_request->request_id, "q-1");
  EXPECT_TRUE(c->user_input_request->questions[0].multi_select);

  c = context(R"({"type":"item.completed","item":{"type":"function_call","name":"request_user_input","id":"item-1",
      "arguments":{"questions":[{"header":"h","question":"Q","options":[{"label":"L","value":"v"}],"multiSelect":true}]}}})");
  ASSERT_TRUE(c && c->user_input_request);
  EXPECT_EQ(c->user_input_request->request_id, "item-1");
  EXPECT_EQ(c->user_input_request->questions[0].id, "question-1");  // no "header" in this form
  EXPECT_EQ(c->user_input_request->questions[0].options[0].id, "option-1");  // nor "value"
  EXPECT_TRUE(c->user_input_request->questions[0].multi_select);

  c = context(R"({"type":"item.completed","item":{"type":"function_call","name":"request_user_input",
      "arguments":"{\"questions\":[]}"}})");
  EXPECT_EQ(c, std::nullopt);
}

TEST(AgentHookPayload, NestedPayloadsFillOnlyWhatIsMissing) {
  auto c = context(R"({"title":"outer","source_payload":{"message":"inner","title":"ignored"}})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->title, "outer");
  EXPECT_EQ(c->message_excerpt, "inner");

  // Depth 2 reads the payload and two nested levels, nothing deeper.
  std::string level3 = R"({"tool_name":"deep"})";
  std::string level2 = R"({"sourcePayloadB64":")" + util::base64_encode(level3) + R"("})";
  std::string level1 = R"({"sourcePayload":)" + level2 + "}";
  std::string level0 = R"({"source_payload":)" + level1 + "}";
  EXPECT_EQ(context(level0, 2), std::nullopt);
  EXPECT_EQ(context(level1, 2)->tool_name, "deep");

  // Unpadded base64 contributes nothing.
  std::string unpadded = util::base64_encode(R"({"message":"hi"})");
  while (unpadded.back() == '=') unpadded.pop_back();
  EXPECT_EQ(context(R"({"sourcePayloadB64":")" + unpadded + R"("})"), std::nullopt);
}

TEST(AgentHookPayload, DeeplyNestedPayloadIsRefused) {
  std::string deep(100000, '[');
  EXPECT_EQ(context(R"({"message":"m","source_payload":")" + deep + R"("})")->message_excerpt, "m");
  EXPECT_EQ(context(deep + std::string(100000, ']')), std::nullopt);
}

TEST(AgentHookPayload, RequestJsonFormRoundTrips) {
  NotificationUserInputRequest request{"r1", {{"q1", "Which?", false, {{"a", "A", std::nullopt}, {"b", "B", "bee"}}}}};
  std::string text = util::json::to_compact(user_input_request_to_json(request));
  EXPECT_EQ(text,
            R"({"request_id":"r1","questions":[{"id":"q1","question":"Which?","multi_select":false,"options":[)"
            R"({"id":"a","label":"A","description":null},{"id":"b","label":"B","description":"bee"}]}]})");
  EXPECT_EQ(user_input_request_from_json_text(text), request);
  EXPECT_EQ(user_input_request_from_json_text(R"(["r1",[["q1","Which?",false,[["a","A"],["b","B","bee"]]]]])"), request);

  auto missing = user_input_request_from_json_text(R"({"questions":[]})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "missing field `request_id`");
  auto dup = user_input_request_from_json_text(R"({"request_id":"a","request_id":"b","questions":[]})");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().message(), "duplicate field `request_id`");
}

TEST(AgentBase64, SourcePayloadIsStrictBase64OfUtf8) {
  EXPECT_EQ(decode_source_payload("  aGk= \n"), "hi");
  EXPECT_EQ(decode_source_payload("aGk"), std::nullopt);
  EXPECT_EQ(decode_source_payload(util::base64_encode("\xff\xfe")), std::nullopt);  // not UTF-8
}

}  // namespace
}  // namespace qz_agent
