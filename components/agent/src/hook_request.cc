#include "agent/hook_request.h"

#include <charconv>

#include "base64.h"
#include "json_bounded.h"
#include "util/json.h"
#include "util/utf8.h"

namespace qz_agent {
namespace {

using util::utf8::trim_whitespace;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool truthy(std::string_view text) {
  std::string lower(trim_whitespace(text));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "true" || lower == "yes" || lower == "1";
}

std::optional<std::string> trimmed_non_empty(std::string_view text) {
  std::string_view t = trim_whitespace(text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

std::string urlencoding_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  return util::utf8::to_valid(bytes);
}

std::optional<std::string> decode_hook_source_payload(std::string_view text) { return decode_source_payload(text); }

void parse_hook_get_line(std::string_view line, HookRequest& request) {
  size_t question = line.find('?');
  if (question == std::string_view::npos) return;
  size_t http = line.find(" HTTP");
  if (http != std::string_view::npos && http < question) return;
  std::string_view query = line.substr(question + 1, http == std::string_view::npos ? std::string_view::npos : http - question - 1);

  size_t start = 0;
  while (start <= query.size()) {
    size_t amp = query.find('&', start);
    std::string_view piece = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    start = amp == std::string_view::npos ? query.size() + 1 : amp + 1;
    size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = piece.substr(0, eq);
    std::string value = urlencoding_decode(piece.substr(eq + 1));
    if (key == "terminalId") {
      request.terminal_id = std::move(value);
    } else if (key == "worktreePath") {
      request.worktree_path = std::move(value);
    } else if (key == "eventType") {
      request.event_type = std::move(value);
    } else if (key == "sessionId") {
      request.session_id = std::move(value);
    } else if (key == "piSessionId" || key == "pi_session_id") {
      request.pi_session_id = std::move(value);
    } else if (key == "sessionPath" || key == "session_path") {
      request.session_path = std::move(value);
    } else if (key == "eventId") {
      request.event_id = std::move(value);
    } else if (key == "turnId") {
      request.turn_id = std::move(value);
    } else if (key == "messageExcerpt") {
      if (auto excerpt = trimmed_non_empty(value)) request.message_excerpt = std::move(excerpt);
    } else if (key == "backgroundWork" || key == "background_work") {
      request.background_work = truthy(value);
    } else if (key == "sourcePayloadB64") {
      request.source_payload = decode_source_payload(value);
    } else if (key == "env") {
      request.env = std::move(value);
    } else if (key == "version") {
      request.version = std::move(value);
    } else if (key == "hookToken") {
      request.hook_token = std::move(value);
    }
  }
}

size_t parse_content_length(std::string_view value) {
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  size_t n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size()) return 0;
  return n;
}

std::optional<size_t> content_length_of_header(std::string_view line) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  if (!equals_ignore_ascii_case(trim_whitespace(line.substr(0, colon)), "content-length")) return std::nullopt;
  return parse_content_length(trim_whitespace(line.substr(colon + 1)));
}

HookRequest parse_hook_post_body(std::string_view body) {
  HookRequest request;
  auto parsed = parse_json_bounded(body);
  if (!parsed || !parsed->is_object()) return request;
  const util::Json& object = *parsed;

  // The first listed key decides when both are present, even with a value of
  // the wrong type.
  auto member = [&](std::initializer_list<std::string_view> keys) -> const util::Json* {
    for (std::string_view key : keys) {
      if (auto it = object.find(key); it != object.end()) return &*it;
    }
    return nullptr;
  };
  auto string_of = [&](std::initializer_list<std::string_view> keys) -> std::optional<std::string> {
    const util::Json* value = member(keys);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
  };

  request.terminal_id = string_of({"terminalId"});
  request.worktree_path = string_of({"worktreePath"});
  request.event_type = string_of({"eventType"});
  request.pi_session_id = string_of({"piSessionId", "pi_session_id"});
  request.session_id = string_of({"sessionId"});
  request.session_path = string_of({"sessionPath", "session_path"});
  request.event_id = string_of({"eventId"});
  request.turn_id = string_of({"turnId"});
  request.env = string_of({"env"});
  request.version = string_of({"version"});
  request.hook_token = string_of({"hookToken"});
  if (auto excerpt = string_of({"messageExcerpt", "message_excerpt"})) request.message_excerpt = trimmed_non_empty(*excerpt);
  if (const util::Json* background = member({"backgroundWork", "background_work"})) {
    if (background->is_boolean()) {
      request.background_work = background->get<bool>();
    } else if (background->is_string()) {
      request.background_work = truthy(background->get_ref<const std::string&>());
    }
  }
  const util::Json* payload = member({"sourcePayload"});
  if (payload && payload->is_string()) {
    request.source_payload = payload->get<std::string>();
  } else if (payload && (payload->is_object() || payload->is_array())) {
    request.source_payload = util::json::to_compact(*payload);
  } else if (auto b64 = string_of({"sourcePayloadB64"})) {
    request.source_payload = decode_source_payload(*b64);
  }
  return request;
}

}  // namespace qz_agent
