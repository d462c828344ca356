#pragma once
// A hook endpoint for tests: HTTP/1.1 on 127.0.0.1 at a port of the system's
// choice, recording every request and answering each with an empty 200 (or
// the status it is told to give). Runs its own accept thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qz_settings::testing {

struct HookRequest {
  std::string method;
  std::string target;  // path and query
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;

  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  std::string path() const { return target.substr(0, target.find('?')); }
  // Whether any header value holds `text` (secrets belong in the query or body only).
  bool any_header_contains(const std::string& text) const {
    for (const auto& [name, value] : headers) {
      if (value.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The decoded query parameters of a GET.
  std::map<std::string, std::string> query() const {
    std::map<std::string, std::string> out;
    size_t q = target.find('?');
    if (q == std::string::npos) return out;
    std::string rest = target.substr(q + 1);
    size_t start = 0;
    while (start <= rest.size()) {
      size_t end = rest.find('&', start);
      std::string pair = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
      size_t eq = pair.find('=');
      if (!pair.empty()) out[decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return out;
  }

 private:
  static std::string decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        out += ' ';
      } else if (text[i] == '%' && i + 2 < text.size()) {
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  }
};

class HookServer {
 public:
  HookServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 64);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~HookServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  HookServer(const HookServer&) = delete;
  HookServer& operator=(const HookServer&) = delete;

  uint16_t port() const { return port_; }
  void set_status(int status) { status_ = status; }

  std::vector<HookRequest> requests() {
    std::lock_guard guard(lock_);
    return requests_;
  }
  // Waits until at least `count` requests arrived (or the time-out passed).
  std::vector<HookRequest> wait_for(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, timeout, [&] { return requests_.size() >= count; });
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      handle(client);
      ::close(client);
    }
  }

  void handle(int client) {
    std::string data;
    char buffer[65536];
    size_t header_end = std::string::npos;
    size_t content_length = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      data.append(buffer, static_cast<size_t>(n));
      if (header_end == std::string::npos) {
        header_end = data.find("\r\n\r\n");
        if (header_end != std::string::npos) {
          HookRequest probe = parse_head(data.substr(0, header_end));
          std::string length = probe.header("content-length");
          content_length = length.empty() ? 0 : std::stoul(length);
        }
      }
      if (header_end != std::string::npos && data.size() >= header_end + 4 + content_length) break;
    }
    if (header_end == std::string::npos) return;
    HookRequest request = parse_head(data.substr(0, header_end));
    request.body = data.substr(header_end + 4, content_length);
    int status = status_;
    std::string reply = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    {
      std::lock_guard guard(lock_);
      requests_.push_back(std::move(request));
    }
    changed_.notify_all();
  }

  static HookRequest parse_head(const std::string& head) {
    HookRequest out;
    size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    size_t a = first.find(' ');
    size_t b = first.find(' ', a + 1);
    out.method = first.substr(0, a);
    out.target = first.substr(a + 1, b - a - 1);
    size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      size_t end = head.find("\r\n", pos);
      std::string line = head.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t v = line.find_first_not_of(' ', colon + 1);
        out.headers[name] = v == std::string::npos ? "" : line.substr(v);
      }
      if (end == std::string::npos) break;
      pos = end + 2;
    }
    return out;
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> status_{200};
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<HookRequest> requests_;
};

// A free loopback port nobody listens on (bound, then closed).
inline uint16_t unused_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace qz_settings::testing
