#include "agent/hook_payload.h"

#include <array>
#include <initializer_list>

#include <fmt/format.h>

#include "base64.h"
#include "json_bounded.h"
#include "util/utf8.h"

namespace qz_agent {
namespace {

using util::Json;

// The trimmed text of a key whose value is a string that is not blank.
std::optional<std::string> qualifying(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  std::string_view trimmed = util::utf8::trim_whitespace(it->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> first_qualifying(const Json& object, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    if (auto text = qualifying(object, key)) return text;
  }
  return std::nullopt;
}

const Json* first_present(const Json& object, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    if (auto it = object.find(key); it != object.end()) return &*it;
  }
  return nullptr;
}

bool bool_or_false(const Json& object, std::string_view key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The two readers differ: the function-call form knows neither "header" nor
// "value" nor "multiple".
enum class Form { Questions, FunctionCall };

std::optional<NotificationUserInputOption> read_option(const Json& element, size_t position, Form form) {
  if (!element.is_object()) return std::nullopt;
  auto label = qualifying(element, "label");
  if (!label) return std::nullopt;
  NotificationUserInputOption option;
  option.label = std::move(*label);
  auto id = form == Form::Questions ? first_qualifying(element, {"id", "value"}) : qualifying(element, "id");
  option.id = id ? std::move(*id) : fmt::format("option-{}", position);
  option.description = qualifying(element, "description");
  return option;
}

std::optional<NotificationUserInputQuestion> read_question(const Json& element, size_t position, Form form) {
  if (!element.is_object()) return std::nullopt;
  auto text = qualifying(element, "question");
  if (!text) return std::nullopt;
  NotificationUserInputQuestion question;
  question.question = std::move(*text);
  auto id = form == Form::Questions ? first_qualifying(element, {"id", "header"}) : qualifying(element, "id");
  question.id = id ? std::move(*id) : fmt::format("question-{}", position);
  if (auto options = element.find("options"); options != element.end() && options->is_array()) {
    size_t index = 0;
    for (const Json& candidate : *options) {
      if (auto option = read_option(candidate, ++index, form)) question.options.push_back(std::move(*option));
    }
  }
  if (question.options.empty()) return std::nullopt;
  if (form == Form::Questions && element.contains("multiple")) {
    question.multi_select = bool_or_false(element, "multiple");
  } else {
    question.multi_select = bool_or_false(element, "multiSelect");
  }
  return question;
}

std::vector<NotificationUserInputQuestion> read_questions(const Json& list, Form form) {
  std::vector<NotificationUserInputQuestion> questions;
  size_t index = 0;
  for (const Json& element : list) {
    if (auto question = read_question(element, ++index, form)) questions.push_back(std::move(*question));
  }
  return questions;
}

std::optional<NotificationUserInputRequest> from_tool_input(const Json& payload) {
  const Json* name = first_present(payload, {"toolName"});
  if (!name) name = first_present(payload, {"tool_name"});
  if (!name || !name->is_string()) return std::nullopt;
  const std::string& tool = name->get_ref<const std::string&>();
  if (tool != "request_user_input" && tool != "ask_user_question" && tool != "AskUserQuestion") return std::nullopt;
  const Json* input = first_present(payload, {"toolInput", "tool_input", "rawInput"});
  if (!input) return std::nullopt;
  auto request = notification_user_input_request_from_opencode_payload(*input);
  if (!request) return std::nullopt;
  request->request_id = tool;
  if (const Json* call_id = first_present(payload, {"toolUseId", "tool_use_id", "toolCallId", "tool_call_id", "id"});
      call_id && call_id->is_string()) {
    std::string_view trimmed = util::utf8::trim_whitespace(call_id->get_ref<const std::string&>());
    if (!trimmed.empty()) request->request_id = std::string(trimmed);
  }
  return request;
}

std::optional<NotificationUserInputRequest> from_function_call(const Json& payload) {
  auto type = payload.find("type");
  if (type == payload.end() || *type != "item.completed") return std::nullopt;
  auto item = payload.find("item");
  if (item == payload.end() || !item->is_object()) return std::nullopt;
  if (item->value("type", Json()) != "function_call" || item->value("name", Json()) != "request_user_input") {
    return std::nullopt;
  }
  auto arguments = item->find("arguments");
  if (arguments == item->end() || !arguments->is_object()) return std::nullopt;
  auto list = arguments->find("questions");
  if (list == arguments->end() || !list->is_array()) return std::nullopt;
  NotificationUserInputRequest request;
  request.questions = read_questions(*list, Form::FunctionCall);
  if (request.questions.empty()) return std::nullopt;
  auto id = qualifying(*arguments, "request_id");
  if (!id) id = qualifying(*item, "id");
  request.request_id = id ? std::move(*id) : "request_user_input";
  return request;
}

// The first nested payload text; once one is found the search ends, even
// when it cannot be decoded.
std::optional<std::string> nested_payload_text(const Json& payload) {
  for (std::string_view key : {"source_payload", "sourcePayload"}) {
    auto it = payload.find(key);
    if (it == payload.end()) continue;
    if (it->is_string()) {
      std::string_view trimmed = util::utf8::trim_whitespace(it->get_ref<const std::string&>());
      if (!trimmed.empty()) return std::string(trimmed);
    } else if (it->is_object() || it->is_array()) {
      return util::json::to_compact(*it);
    }
  }
  auto b64 = payload.find("sourcePayloadB64");
  if (b64 != payload.end() && b64->is_string() &&
      !util::utf8::trim_whitespace(b64->get_ref<const std::string&>()).empty()) {
    return decode_source_payload(b64->get_ref<const std::string&>());
  }
  return std::nullopt;
}

}  // namespace

std::optional<NotificationUserInputRequest> notification_user_input_request_from_opencode_payload(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json* body = &value;
  if (auto type = value.find("type"); type != value.end() && *type == "question.asked") {
    if (auto properties = value.find("properties"); properties != value.end()) {
      if (!properties->is_object()) return std::nullopt;
      body = &*properties;
    }
  }
  auto list = body->find("questions");
  if (list == body->end() || !list->is_array() || list->empty()) return std::nullopt;
  NotificationUserInputRequest request;
  request.questions = read_questions(*list, Form::Questions);
  if (request.questions.empty()) return std::nullopt;
  auto id = qualifying(*body, "id");
  request.request_id = id ? std::move(*id) : "request_user_input";
  return request;
}

std::optional<HookNotificationContext> notification_context_from_source_payload_inner(std::string_view payload,
                                                                                       unsigned depth) {
  auto parsed = parse_json_bounded(payload);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& object = *parsed;

  HookNotificationContext context;
  context.message_excerpt = first_qualifying(
      object, {"message_excerpt", "messageExcerpt", "last-assistant-message", "last_assistant_message", "message"});
  context.title = qualifying(object, "title");
  context.tool_name = first_qualifying(object, {"tool_name", "toolName"});
  context.user_input_request = from_tool_input(object);
  if (!context.user_input_request) context.user_input_request = notification_user_input_request_from_opencode_payload(object);
  if (!context.user_input_request) context.user_input_request = from_function_call(object);

  if (depth > 0) {
    if (auto nested_text = nested_payload_text(object)) {
      if (auto nested = notification_context_from_source_payload_inner(*nested_text, depth - 1)) {
        if (!context.message_excerpt) context.message_excerpt = std::move(nested->message_excerpt);
        if (!context.title) context.title = std::move(nested->title);
        if (!context.tool_name) context.tool_name = std::move(nested->tool_name);
        if (!context.user_input_request) context.user_input_request = std::move(nested->user_input_request);
      }
    }
  }
  if (context.empty()) return std::nullopt;
  return context;
}

Json user_input_request_to_json(const NotificationUserInputRequest& request) {
  Json questions = Json::array();
  for (const NotificationUserInputQuestion& q : request.questions) {
    Json options = Json::array();
    for (const NotificationUserInputOption& o : q.options) {
      Json option = Json::object();
      option["id"] = o.id;
      option["label"] = o.label;
      option["description"] = o.description ? Json(*o.description) : Json(nullptr);
      options.push_back(std::move(option));
    }
    Json question = Json::object();
    question["id"] = q.id;
    question["question"] = q.question;
    question["multi_select"] = q.multi_select;
    question["options"] = std::move(options);
    questions.push_back(std::move(question));
  }
  Json out = Json::object();
  out["request_id"] = request.request_id;
  out["questions"] = std::move(questions);
  return out;
}

namespace {

// Reads one record given as an object keyed by `fields` or as an array of
// its members in the same order. `optional_last` makes the last field
// optional (the description).
util::Result<std::vector<const Json*>> record_members(const Json& value, std::initializer_list<std::string_view> fields,
                                                      bool optional_last) {
  std::vector<const Json*> members(fields.size(), nullptr);
  if (value.is_array()) {
    size_t required = fields.size() - (optional_last ? 1 : 0);
    if (value.size() < required || value.size() > fields.size()) {
      return util::fail("invalid length {}, expected {} elements", value.size(), fields.size());
    }
    for (size_t i = 0; i < value.size(); ++i) members[i] = &value[i];
    return members;
  }
  if (!value.is_object()) return util::fail("invalid type: expected a map");
  size_t i = 0;
  for (std::string_view field : fields) {
    auto it = value.find(field);
    if (it != value.end()) {
      members[i] = &*it;
    } else if (!(optional_last && i + 1 == fields.size())) {
      return util::fail("missing field `{}`", field);
    }
    ++i;
  }
  return members;
}

util::Result<std::string> string_member(const Json* value, std::string_view field) {
  if (!value->is_string()) return util::fail("invalid type for `{}`: expected a string", field);
  return value->get<std::string>();
}

util::Result<NotificationUserInputOption> option_from_json(const Json& value) {
  auto m = QZ_TRY(record_members(value, {"id", "label", "description"}, true));
  NotificationUserInputOption option;
  option.id = QZ_TRY(string_member(m[0], "id"));
  option.label = QZ_TRY(string_member(m[1], "label"));
  if (m[2] && !m[2]->is_null()) option.description = QZ_TRY(string_member(m[2], "description"));
  return option;
}

util::Result<NotificationUserInputQuestion> question_from_json(const Json& value) {
  auto m = QZ_TRY(record_members(value, {"id", "question", "multi_select", "options"}, false));
  NotificationUserInputQuestion question;
  question.id = QZ_TRY(string_member(m[0], "id"));
  question.question = QZ_TRY(string_member(m[1], "question"));
  if (!m[2]->is_boolean()) return util::fail("invalid type for `multi_select`: expected a boolean");
  question.multi_select = m[2]->get<bool>();
  if (!m[3]->is_array()) return util::fail("invalid type for `options`: expected a sequence");
  for (const Json& option : *m[3]) question.options.push_back(QZ_TRY(option_from_json(option)));
  return question;
}

}  // namespace

util::Result<NotificationUserInputRequest> user_input_request_from_json_text(std::string_view text) {
  Json value = QZ_TRY(parse_json_bounded(text, {.reject_duplicate_keys = true}));
  auto m = QZ_TRY(record_members(value, {"request_id", "questions"}, false));
  NotificationUserInputRequest request;
  request.request_id = QZ_TRY(string_member(m[0], "request_id"));
  if (!m[1]->is_array()) return util::fail("invalid type for `questions`: expected a sequence");
  for (const Json& question : *m[1]) request.questions.push_back(QZ_TRY(question_from_json(question)));
  return request;
}

}  // namespace qz_agent
