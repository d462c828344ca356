#pragma once
// Reading an agent's own hook payload into what a notification about the
// event should show: an excerpt of the agent's message, a title, the tool
// that needs approval, or the questions the agent asks the user.
//
// Agents differ in what they hand their hook scripts; these readers know the
// common shapes and never fail: unreadable or unexpected input gives nothing.
// Pure functions, callable from any thread.

#include <optional>
#include <string>
#include <string_view>

#include "agent/types.h"
#include "util/error.h"
#include "util/json.h"

namespace qz_agent {

// The context of a payload text; nested payloads ("source_payload",
// "sourcePayload", "sourcePayloadB64") are read up to `depth` levels deep and
// only fill what the outer payload left absent.
std::optional<HookNotificationContext> notification_context_from_source_payload_inner(std::string_view payload,
                                                                                       unsigned depth);

// A request in the "questions" form (also an OpenCode "question.asked" event).
std::optional<NotificationUserInputRequest> notification_user_input_request_from_opencode_payload(
    const util::Json& value);

// The JSON form of a request: {"request_id", "questions": [{"id", "question",
// "multi_select", "options": [{"id", "label", "description"}]}]}, keys in that
// order, an absent description written as null.
util::Json user_input_request_to_json(const NotificationUserInputRequest& request);

// Reads the JSON form back: every member required except "description";
// unknown keys ignored; a record may also be an array of its members in
// order. Errors: "missing field `x`", "duplicate field `x`", wrong types.
util::Result<NotificationUserInputRequest> user_input_request_from_json_text(std::string_view text);

}  // namespace qz_agent
