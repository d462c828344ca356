#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the client's tests, one connection
// at a time, each closed after its response.
//   /redirect/N  302 to /redirect/N-1 until 0, which answers "done"
//   /bytes/N     N bytes of "x"
//   /echo        the method, the headers (lower-cased names) and the body

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace http_client::testing {

class TestServer {
 public:
  TestServer();
  ~TestServer();

  std::string url(std::string_view path) const;
  int requests() const { return requests_.load(); }

 private:
  void serve();
  void handle(int fd);

  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace http_client::testing
