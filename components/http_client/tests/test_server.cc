#include "test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace http_client::testing {

TestServer::TestServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  listen(listener_, 16);
  socklen_t len = sizeof(addr);
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

TestServer::~TestServer() {
  stopping_ = true;
  shutdown(listener_, SHUT_RDWR);
  thread_.join();
  close(listener_);
}

std::string TestServer::url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }

void TestServer::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    handle(fd);
    close(fd);
  }
}

void TestServer::handle(int fd) {
  std::string data;
  char buffer[8192];
  size_t header_end = std::string::npos;
  while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n <= 0) return;
    data.append(buffer, static_cast<size_t>(n));
  }
  ++requests_;
  const std::string head = data.substr(0, header_end);
  std::string body = data.substr(header_end + 4);

  std::string lowered_headers;
  size_t content_length = 0;
  size_t line_start = head.find("\r\n");
  const std::string request_line = head.substr(0, line_start);
  while (line_start != std::string::npos && line_start + 2 < head.size()) {
    const size_t next = head.find("\r\n", line_start + 2);
    std::string line = head.substr(line_start + 2, next == std::string::npos ? std::string::npos : next - line_start - 2);
    const size_t colon = line.find(':');
    std::transform(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(std::min(colon, line.size())), line.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (line.starts_with("content-length:")) content_length = std::strtoul(line.c_str() + 15, nullptr, 10);
    lowered_headers += line + "\n";
    line_start = next;
  }
  while (body.size() < content_length) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n <= 0) break;
    body.append(buffer, static_cast<size_t>(n));
  }

  const size_t space = request_line.find(' ');
  const std::string method = request_line.substr(0, space);
  const std::string path = request_line.substr(space + 1, request_line.find(' ', space + 1) - space - 1);

  std::string status = "200 OK";
  std::string extra;
  std::string response_body;
  if (path.starts_with("/redirect/")) {
    const int n = std::atoi(path.c_str() + 10);
    if (n > 0) {
      status = "302 Found";
      extra = fmt::format("Location: /redirect/{}\r\n", n - 1);
    } else {
      response_body = "done";
    }
  } else if (path.starts_with("/bytes/")) {
    response_body.assign(std::strtoul(path.c_str() + 7, nullptr, 10), 'x');
  } else if (path == "/echo") {
    response_body = method + "\n" + lowered_headers + "\n" + body;
  } else {
    status = "404 Not Found";
  }
  const std::string response = fmt::format("HTTP/1.1 {}\r\n{}Content-Length: {}\r\nConnection: close\r\n\r\n{}", status,
                                            extra, response_body.size(), response_body);
  size_t sent = 0;
  while (sent < response.size()) {
    const ssize_t n = write(fd, response.data() + sent, response.size() - sent);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace http_client::testing
