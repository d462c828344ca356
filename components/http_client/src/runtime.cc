#include "runtime.h"

#include <curl/curl.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "util/log.h"

namespace http_client {
namespace {

// One transfer in flight: the easy handle and what its callbacks collect.
struct Active {
  Transfer transfer;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  Response response;
  std::vector<uint8_t> collected;
  bool over_limit = false;
  char error[CURL_ERROR_SIZE] = {};

  ~Active() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* active = static_cast<Active*>(user);
  const size_t bytes = size * count;
  if (active->transfer.body_limit) {
    const uint64_t limit = *active->transfer.body_limit;
    const uint64_t have = active->collected.size();
    // have + bytes > limit, without overflow.
    if (bytes > limit || have > limit - bytes) {
      active->over_limit = true;
      return 0;  // aborts the transfer
    }
  }
  active->collected.insert(active->collected.end(), data, data + bytes);
  return bytes;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* active = static_cast<Active*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or an interim one): start over.
    active->response.headers.clear();
    return size * count;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return size * count;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  active->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return size * count;
}

std::string version_name(long version) {
  switch (version) {
    case CURL_HTTP_VERSION_1_0: return "HTTP/1.0";
    case CURL_HTTP_VERSION_1_1: return "HTTP/1.1";
    case CURL_HTTP_VERSION_2_0: return "HTTP/2";
    case CURL_HTTP_VERSION_3: return "HTTP/3";
    default: return "HTTP/1.1";
  }
}

class CurlRuntime final : public HttpRuntime {
 public:
  static util::Result<CurlRuntime*> create() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return util::fail("libcurl failed to initialise");
    CURLM* multi = curl_multi_init();
    if (!multi) return util::fail("libcurl could not create a multi handle");
    auto* runtime = new CurlRuntime(multi);
    try {
      std::thread([runtime] { runtime->run(); }).detach();
    } catch (const std::system_error& e) {
      delete runtime;
      return util::fail("could not start the worker thread: {}", e.what());
    }
    return runtime;
  }

  void submit(Transfer transfer) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
  }

 private:
  explicit CurlRuntime(CURLM* multi) : multi_(multi) {}
  ~CurlRuntime() { curl_multi_cleanup(multi_); }

  void start(Transfer transfer) {
    auto active = std::make_unique<Active>();
    active->transfer = std::move(transfer);
    CURL* easy = curl_easy_init();
    if (!easy) {
      active->transfer.done->send(util::fail("libcurl could not create a transfer"));
      return;
    }
    active->easy = easy;
    const Transfer& t = active->transfer;
    curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, t.client->user_agent.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 15000L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    if (t.client->max_redirects) {
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(*t.client->max_redirects));
    }
    if (t.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (t.method != "GET") {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t.method.c_str());
    }
    if (!t.body.empty()) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(t.body.data()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
      if (t.method == "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET");
    }
    for (const std::string& line : t.header_lines) active->headers = curl_slist_append(active->headers, line.c_str());
    // No "Expect: 100-continue" round trip for bodies.
    active->headers = curl_slist_append(active->headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, active->headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, active.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, active.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, active->error);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, active.get());
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
      active->transfer.done->send(util::fail("libcurl could not start the transfer"));
      return;
    }
    active.release();
  }

  void finish(CURL* easy, CURLcode code) {
    Active* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
    std::unique_ptr<Active> active(raw);
    curl_multi_remove_handle(multi_, easy);

    if (active->over_limit) {
      active->transfer.done->send(
          util::fail("response body exceeds {} byte limit", *active->transfer.body_limit));
      return;
    }
    if (code != CURLE_OK) {
      const std::string detail = active->error[0] ? active->error : curl_easy_strerror(code);
      active->transfer.done->send(util::fail("{}", detail));
      return;
    }
    long status = 0;
    long version = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
    Response& response = active->response;
    response.status = static_cast<uint16_t>(status);
    response.version = version_name(version);
    response.body = AsyncBody::from_bytes(std::move(active->collected));
    active->transfer.done->send(std::move(response));
  }

  void run() {
    while (true) {
      std::deque<Transfer> incoming;
      {
        std::lock_guard lock(mutex_);
        incoming.swap(queue_);
      }
      for (Transfer& t : incoming) start(std::move(t));

      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
      }
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  CURLM* multi_;
  std::mutex mutex_;
  std::deque<Transfer> queue_;
};

}  // namespace

util::Result<HttpRuntime*> http_runtime() {
  // Created once, on first use, and kept for the process.
  static const util::Result<HttpRuntime*> runtime = []() -> util::Result<HttpRuntime*> {
    auto created = CurlRuntime::create();
    if (!created) {
      return util::fail("failed to create the HTTP client's asynchronous runtime: {}", created.error().to_string());
    }
    return static_cast<HttpRuntime*>(*created);
  }();
  return runtime;
}

}  // namespace http_client
