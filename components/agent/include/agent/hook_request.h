#pragma once
// One hook request as the hook endpoint reads it, and the pure parts of
// reading it: the GET query string, the Content-Length header and the POST
// body.
//
// Wire protocol (client view): connect to 127.0.0.1 on the port from
// ~/.quorvex/instances/<pid>/hook-port (else ~/.quorvex/hook-port, or
// QUORVEX_PORT) and send one request:
//   GET /hook?eventType=Stop&terminalId=t1&env=release&version=7&hookToken=<token> HTTP/1.1
//     values percent-encoded ("+" stays "+"); headers are not read;
//   POST /hook with a Content-Length header and a JSON object body of 1 to
//     262144 bytes with the same keys (plus sourcePayload as a string, an
//     object or an array).
// Every request is answered with the same 38-byte "HTTP/1.1 200 OK" and an
// empty body, before it is acted on; one request per connection.
//
// `hookToken` carries the instance's hook token (QUORVEX_HOOK_TOKEN, or the
// hook-token file beside the port file the client used); requests without
// the right token are answered the same way and then dropped.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qz_agent {

inline constexpr size_t kMaxHookBody = 262144;
inline constexpr std::string_view kHookResponse = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

struct HookRequest {
  std::optional<std::string> terminal_id;
  std::optional<std::string> worktree_path;
  std::optional<std::string> event_type;
  std::optional<std::string> session_id;
  std::optional<std::string> pi_session_id;
  std::optional<std::string> session_path;
  std::optional<std::string> event_id;
  std::optional<std::string> turn_id;
  std::optional<std::string> message_excerpt;
  std::optional<std::string> source_payload;
  std::optional<std::string> env;
  std::optional<std::string> version;
  std::optional<std::string> hook_token;
  bool background_work = false;

  bool operator==(const HookRequest&) const = default;
};

// "%XX" (either case) becomes the byte; everything else, "+" included, is
// kept. Invalid UTF-8 in the result becomes U+FFFD.
std::string urlencoding_decode(std::string_view text);

// Base64 (standard, padded) of UTF-8 text, trimmed first; nothing on any
// failure.
std::optional<std::string> decode_hook_source_payload(std::string_view text);

// Fills the request from a GET request line ("GET /hook?...").
void parse_hook_get_line(std::string_view line, HookRequest& request);

// A decimal Content-Length with an optional "+"; 0 for anything else.
size_t parse_content_length(std::string_view value);

// If the header line is a Content-Length header, its value.
std::optional<size_t> content_length_of_header(std::string_view line);

// The request of a POST body; empty when it is not one JSON object.
HookRequest parse_hook_post_body(std::string_view body);

}  // namespace qz_agent
