#pragma once
// The HTTP runtime: one worker thread driving a libcurl multi handle. Created
// on first use and never shut down; a failure to create it is remembered and
// every later use fails with it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "http_client/http_client.h"
#include "scheduler/oneshot.h"

namespace http_client {

struct LibraryClient {
  std::string user_agent;
  // Redirects followed at most; nothing when none are followed.
  std::optional<uint32_t> max_redirects;
};

// A request converted for the library.
struct Transfer {
  std::string method;
  std::string url;
  std::vector<std::string> header_lines;  // "Name: value"
  std::vector<uint8_t> body;
  std::optional<uint64_t> body_limit;
  std::shared_ptr<const LibraryClient> client;
  std::optional<scheduler::OneshotSender<util::Result<Response>>> done;
};

class HttpRuntime {
 public:
  virtual ~HttpRuntime() = default;
  // Runs the transfer on the worker thread and completes `done` from there.
  virtual void submit(Transfer transfer) = 0;
};

util::Result<HttpRuntime*> http_runtime();

}  // namespace http_client
