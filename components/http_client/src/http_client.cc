#include "http_client/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "runtime.h"
#include "util/log.h"

namespace http_client {
namespace {

// Control characters other than tab are not allowed in header values.
bool valid_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7f;
  });
}

bool is_token_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool valid_token(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char); }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A URI as a request line can carry it: not empty, no white space or
// control characters, a scheme.
util::Result<void> check_uri(std::string_view uri) {
  const bool bad_char = std::any_of(uri.begin(), uri.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7f;
  });
  if (uri.empty() || bad_char) return util::fail("invalid URI: \"{}\"", uri);
  return {};
}

// The URL as the library parses it.
util::Result<std::string> parse_url(std::string_view uri) {
  CURLU* url = curl_url();
  const std::string text(uri);
  const CURLUcode code = curl_url_set(url, CURLUPART_URL, text.c_str(), 0);
  std::string out;
  if (code == CURLUE_OK) {
    char* full = nullptr;
    if (curl_url_get(url, CURLUPART_URL, &full, 0) == CURLUE_OK) {
      out = full;
      curl_free(full);
    }
  }
  curl_url_cleanup(url);
  if (code != CURLUE_OK || out.empty()) return util::fail("invalid URL \"{}\": {}", uri, curl_url_strerror(code));
  return out;
}

HttpFuture fail_now(util::Error error) { co_return std::unexpected(std::move(error)); }

// Reads the body, converts the request, hands it to the runtime's worker
// thread and waits for the result.
HttpFuture perform(std::shared_ptr<const LibraryClient> client, Request request) {
  Transfer transfer;
  transfer.client = std::move(client);
  if (request.body_limit) transfer.body_limit = request.body_limit->bytes;

  auto body = request.body.read_all();
  if (!body) co_return std::unexpected(std::move(body.error()));
  transfer.body = std::move(*body);

  if (!valid_token(request.method)) co_return util::fail("invalid HTTP method \"{}\"", request.method);
  transfer.method = request.method;
  auto url = parse_url(request.uri);
  if (!url) co_return std::unexpected(std::move(url.error()));
  transfer.url = std::move(*url);
  for (const auto& [name, value] : request.headers) {
    if (!valid_token(name)) co_return util::fail("invalid header name \"{}\"", name);
    if (!valid_header_value(value)) co_return util::fail("invalid value for header {}", name);
    // "Name;" is how libcurl is told to send a header with an empty value.
    transfer.header_lines.push_back(value.empty() ? name + ";" : name + ": " + value);
  }

  auto runtime = http_runtime();
  if (!runtime) co_return std::unexpected(runtime.error());

  auto [done, result] = scheduler::oneshot<util::Result<Response>>();
  transfer.done = std::move(done);
  (*runtime)->submit(std::move(transfer));
  std::optional<util::Result<Response>> outcome = co_await result;
  if (!outcome) co_return util::fail("HTTP task failed: the transfer was dropped");
  co_return std::move(*outcome);
}

}  // namespace

util::Result<std::vector<uint8_t>> AsyncBody::read_all() {
  if (auto* bytes = std::get_if<Bytes>(&value_)) {
    const size_t from = std::min(bytes->position, bytes->data.size());
    std::vector<uint8_t> out(bytes->data.begin() + static_cast<std::ptrdiff_t>(from), bytes->data.end());
    bytes->position = bytes->data.size();
    return out;
  }
  if (auto* reader = std::get_if<Reader>(&value_)) {
    std::vector<uint8_t> out;
    uint8_t chunk[16384];
    while (true) {
      auto n = (*reader)(std::span<uint8_t>(chunk));
      if (!n) return std::unexpected(util::Error(n.error()).context("failed to read the request body"));
      if (*n == 0) break;
      out.insert(out.end(), chunk, chunk + std::min(*n, sizeof(chunk)));
    }
    return out;
  }
  return std::vector<uint8_t>{};
}

std::string_view AsyncBody::text() const {
  if (const auto* bytes = std::get_if<Bytes>(&value_)) {
    const size_t from = std::min(bytes->position, bytes->data.size());
    return {reinterpret_cast<const char*>(bytes->data.data()) + from, bytes->data.size() - from};
  }
  return {};
}

std::optional<std::string_view> Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

RequestBuilder::RequestBuilder(std::string method, std::string_view uri) {
  if (auto checked = check_uri(uri); !checked) {
    request_ = std::unexpected(checked.error());
    return;
  }
  request_ = Request{.method = std::move(method), .uri = std::string(uri)};
}

RequestBuilder& RequestBuilder::header(std::string name, std::string value) {
  if (request_) request_->headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

RequestBuilder& RequestBuilder::body(AsyncBody body) {
  if (request_) request_->body = std::move(body);
  return *this;
}

RequestBuilder& RequestBuilder::follow_redirects(RedirectPolicy policy) {
  if (request_) request_->redirect_policy = policy;
  return *this;
}

RequestBuilder& RequestBuilder::response_body_limit(uint64_t bytes) {
  if (request_) request_->body_limit = ResponseBodyLimit{bytes};
  return *this;
}

util::Result<Request> RequestBuilder::build() { return std::move(request_); }

HttpFuture HttpClient::get(std::string_view url, AsyncBody body, bool follow_redirects) const {
  auto request = RequestBuilder("GET", url)
                     .body(std::move(body))
                     .follow_redirects(follow_redirects ? RedirectPolicy::follow_all() : RedirectPolicy::no_follow())
                     .build();
  if (!request) return fail_now(std::move(request.error()));
  return send(std::move(*request));
}

HttpFuture HttpClient::post_json(std::string_view url, AsyncBody body) const {
  auto request =
      RequestBuilder("POST", url).header("Content-Type", "application/json").body(std::move(body)).build();
  if (!request) return fail_now(std::move(request.error()));
  return send(std::move(*request));
}

util::Result<std::shared_ptr<const LibraryClient>> build_network_client(std::string_view user_agent,
                                                                         RedirectPolicy policy) {
  QZ_TRY(http_runtime());
  if (!valid_header_value(user_agent)) return util::fail("the user agent is not a valid header value");
  auto client = std::make_shared<LibraryClient>();
  client->user_agent = std::string(user_agent);
  switch (policy.tag) {
    case RedirectPolicy::Tag::NoFollow: break;
    case RedirectPolicy::Tag::FollowLimit:
      if (policy.count > 0) client->max_redirects = policy.count;
      break;
    case RedirectPolicy::Tag::FollowAll: client->max_redirects = 10; break;
  }
  return std::shared_ptr<const LibraryClient>(std::move(client));
}

struct NetworkHttpClient::PerLimit {
  std::mutex mutex;
  std::map<uint32_t, std::shared_ptr<const LibraryClient>> clients;
};

NetworkHttpClient::NetworkHttpClient(std::string user_agent, std::shared_ptr<const LibraryClient> following,
                                     std::shared_ptr<const LibraryClient> non_following)
    : user_agent_(std::move(user_agent)),
      user_agent_header_(user_agent_),
      following_(std::move(following)),
      non_following_(std::move(non_following)),
      per_limit_(std::make_unique<PerLimit>()) {}

NetworkHttpClient::~NetworkHttpClient() = default;

util::Result<std::shared_ptr<NetworkHttpClient>> NetworkHttpClient::create(std::string user_agent) {
  auto following = QZ_TRY(build_network_client(user_agent, RedirectPolicy::follow_limit(10)));
  auto non_following = QZ_TRY(build_network_client(user_agent, RedirectPolicy::no_follow()));
  return std::shared_ptr<NetworkHttpClient>(
      new NetworkHttpClient(std::move(user_agent), std::move(following), std::move(non_following)));
}

util::Result<std::shared_ptr<const LibraryClient>> NetworkHttpClient::client_for(
    const std::optional<RedirectPolicy>& policy) const {
  if (!policy || policy->tag == RedirectPolicy::Tag::NoFollow) return non_following_;
  if (policy->tag == RedirectPolicy::Tag::FollowAll) return following_;
  if (policy->count == 0) return non_following_;
  // Built under the lock, so two requests with the same new count build once.
  std::lock_guard lock(per_limit_->mutex);
  auto it = per_limit_->clients.find(policy->count);
  if (it != per_limit_->clients.end()) return it->second;
  auto client = QZ_TRY(build_network_client(user_agent_, *policy));
  per_limit_->clients.emplace(policy->count, client);
  return client;
}

HttpFuture NetworkHttpClient::send(Request request) const {
  // The client is chosen at once, before any waiting.
  auto client = client_for(request.redirect_policy);
  if (!client) return fail_now(std::move(client.error()));
  return perform(std::move(*client), std::move(request));
}

HttpFuture BlockedHttpClient::send(Request) const { return fail_now(util::Error("BlockedHttpClient disallowed request")); }

std::shared_ptr<HttpClient> create_shared_client() {
  auto client = NetworkHttpClient::create("quorvex");
  if (client) return *client;
  QZ_ERROR("failed to create application HTTP client: {}", client.error());
  return std::make_shared<BlockedHttpClient>();
}

}  // namespace http_client
