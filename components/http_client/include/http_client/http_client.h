#pragma once
// The one door through which the application's own code makes HTTP requests.
//
// `HttpClient` is shared and thread-safe; `send` returns a task that can be
// awaited from any executor. All network work runs on one worker thread of
// the HTTP runtime (a libcurl multi handle); the task only converts the
// request, hands it to that thread and waits for the result.
//
//   std::shared_ptr<HttpClient> client = http_client::create_shared_client();
//   util::Result<Response> r = co_await client->get("https://example.com/a.png", {}, /*follow=*/true);
//
// Proxies come from the standard http_proxy, https_proxy and no_proxy
// environment variables. Bodies are held in memory whole.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "scheduler/task.h"
#include "util/error.h"

namespace http_client {

// A body: nothing, bytes in memory read from a position to their end, or a
// reader that fills the buffer it is given and returns how much it wrote (0
// at the end of the stream).
class AsyncBody {
 public:
  struct Bytes {
    std::vector<uint8_t> data;
    size_t position = 0;
  };
  using Reader = std::function<util::Result<size_t>(std::span<uint8_t>)>;

  AsyncBody() = default;
  static AsyncBody empty() { return AsyncBody(); }
  static AsyncBody from_bytes(std::vector<uint8_t> data, size_t position = 0) {
    return AsyncBody(Bytes{std::move(data), position});
  }
  static AsyncBody from_string(std::string_view text) {
    return from_bytes(std::vector<uint8_t>(text.begin(), text.end()));
  }
  static AsyncBody from_reader(Reader reader) { return AsyncBody(std::move(reader)); }

  // Everything left to read.
  util::Result<std::vector<uint8_t>> read_all();
  // The remaining bytes of an in-memory body as text (response bodies are
  // always in memory).
  std::string_view text() const;

 private:
  explicit AsyncBody(Bytes bytes) : value_(std::move(bytes)) {}
  explicit AsyncBody(Reader reader) : value_(std::move(reader)) {}
  std::variant<std::monostate, Bytes, Reader> value_;
};

using Header = std::pair<std::string, std::string>;

struct RedirectPolicy {
  enum class Tag : uint32_t { NoFollow = 0, FollowLimit = 1, FollowAll = 2 };
  Tag tag = Tag::NoFollow;
  uint32_t count = 0;

  static RedirectPolicy no_follow() { return {Tag::NoFollow, 0}; }
  static RedirectPolicy follow_limit(uint32_t count) { return {Tag::FollowLimit, count}; }
  static RedirectPolicy follow_all() { return {Tag::FollowAll, 0}; }
  bool operator==(const RedirectPolicy&) const = default;
};

// The largest acceptable response body in bytes.
struct ResponseBodyLimit {
  uint64_t bytes = 0;
};

struct Request {
  std::string method = "GET";
  std::string uri;
  std::vector<Header> headers;  // in order, repeated names kept
  AsyncBody body;
  std::optional<RedirectPolicy> redirect_policy;
  std::optional<ResponseBodyLimit> body_limit;
};

struct Response {
  uint16_t status = 0;
  std::string version;  // "HTTP/1.1", "HTTP/2", ...
  std::vector<Header> headers;
  AsyncBody body;

  // The first header of that name (case-insensitive).
  std::optional<std::string_view> header(std::string_view name) const;
};

// Builds a request; an invalid URI is kept as the builder's error and passes
// through every later call.
class RequestBuilder {
 public:
  RequestBuilder(std::string method, std::string_view uri);

  RequestBuilder& header(std::string name, std::string value);
  RequestBuilder& body(AsyncBody body);
  RequestBuilder& follow_redirects(RedirectPolicy policy);
  RequestBuilder& response_body_limit(uint64_t bytes);

  // Takes the request (or the error) out of the builder.
  util::Result<Request> build();

 private:
  util::Result<Request> request_;
};

using HttpFuture = scheduler::Task<util::Result<Response>>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  virtual std::optional<std::string_view> user_agent() const = 0;
  virtual std::optional<std::string> proxy() const = 0;
  virtual HttpFuture send(Request request) const = 0;

  // GET, following redirects (at most 10) or not.
  HttpFuture get(std::string_view url, AsyncBody body, bool follow_redirects) const;
  // POST with "Content-Type: application/json"; never follows a redirect.
  HttpFuture post_json(std::string_view url, AsyncBody body) const;
};

// A configured library client: the user agent and its redirect policy.
struct LibraryClient;

// Fails when the user agent is not a valid header value or the HTTP runtime
// cannot be created.
util::Result<std::shared_ptr<const LibraryClient>> build_network_client(std::string_view user_agent,
                                                                         RedirectPolicy policy);

class NetworkHttpClient final : public HttpClient {
 public:
  static util::Result<std::shared_ptr<NetworkHttpClient>> create(std::string user_agent);
  ~NetworkHttpClient() override;

  std::optional<std::string_view> user_agent() const override { return user_agent_header_; }
  std::optional<std::string> proxy() const override { return std::nullopt; }
  HttpFuture send(Request request) const override;

 private:
  NetworkHttpClient(std::string user_agent, std::shared_ptr<const LibraryClient> following,
                    std::shared_ptr<const LibraryClient> non_following);
  util::Result<std::shared_ptr<const LibraryClient>> client_for(const std::optional<RedirectPolicy>& policy) const;

  struct PerLimit;
  std::string user_agent_;
  std::string user_agent_header_;
  std::shared_ptr<const LibraryClient> following_;
  std::shared_ptr<const LibraryClient> non_following_;
  std::unique_ptr<PerLimit> per_limit_;
};

// Refuses every request.
class BlockedHttpClient final : public HttpClient {
 public:
  std::optional<std::string_view> user_agent() const override { return std::nullopt; }
  std::optional<std::string> proxy() const override { return std::nullopt; }
  HttpFuture send(Request request) const override;
};

// The application's shared client with the user agent "quorvex"; a blocked
// client (after logging why) when the real one cannot be built.
std::shared_ptr<HttpClient> create_shared_client();

}  // namespace http_client
