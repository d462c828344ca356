// The hook endpoint over a real loopback socket.

#include "agent/hook_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "util/base64.h"
#include "util/fs.h"
#include "util/testing/temp_dir.h"

namespace qz_agent {
namespace {

using namespace std::chrono_literals;

// A blocking loopback client with a receive time-out.
class Client {
 public:
  explicit Client(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Client() { close(); }
  bool connected() const { return connected_; }
  void send_all(std::string_view bytes, bool byte_by_byte = false) {
    if (!byte_by_byte) {
      while (!bytes.empty()) {
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
      }
      return;
    }
    for (char c : bytes) {
      if (::send(fd_, &c, 1, MSG_NOSIGNAL) != 1) return;
    }
  }
  void shutdown_write() { ::shutdown(fd_, SHUT_WR); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Everything until the server closes (or the time-out passes).
  std::string read_all(std::chrono::milliseconds timeout = 3000ms) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left <= 0ms) break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class AgentHookServer : public ::testing::Test {
 protected:
  void start(HookServerOptions options = {}) {
    ManagerOptions manager_options;
    manager_options.data_dir = dir.path();
    manager_options.hook_token = "secret";
    manager_options.hook_port = 0;
    manager = std::make_shared<AgentStateManager>(manager_options);
    options.handler = [this](HookRequest r) {
      std::lock_guard lock(mutex);
      received.push_back(std::move(r));
      arrived.notify_all();
    };
    options.pid = 4242;
    auto bound = HookServer::bind(manager, options);
    ASSERT_TRUE(bound) << bound.error().to_string();
    server = std::move(*bound);
    server->run();
  }

  std::optional<HookRequest> next_request(std::chrono::milliseconds timeout = 2000ms) {
    std::unique_lock lock(mutex);
    if (!arrived.wait_for(lock, timeout, [&] { return !received.empty(); })) return std::nullopt;
    HookRequest r = std::move(received.front());
    received.erase(received.begin());
    return r;
  }

  // Sends one request; the answer, and what reached the handler.
  std::pair<std::string, std::optional<HookRequest>> exchange(std::string_view bytes, bool byte_by_byte = false,
                                                              bool close_write = true) {
    Client client(server->port());
    EXPECT_TRUE(client.connected());
    client.send_all(bytes, byte_by_byte);
    if (close_write) client.shutdown_write();
    std::string answer = client.read_all();
    return {answer, next_request(answer.empty() ? 300ms : 2000ms)};
  }

  util::testing::TempDir dir;
  std::shared_ptr<AgentStateManager> manager;
  std::unique_ptr<HookServer> server;
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<HookRequest> received;
};

HookRequest with(std::function<void(HookRequest&)> fill) {
  HookRequest r;
  fill(r);
  return r;
}

std::string post(std::string_view body, std::string_view length_header = "") {
  std::string header = length_header.empty() ? "Content-Length: " + std::to_string(body.size()) : std::string(length_header);
  return "POST /hook HTTP/1.1\r\nHost: 127.0.0.1\r\n" + header + "\r\nContent-Type: application/json\r\n\r\n" +
         std::string(body);
}

TEST_F(AgentHookServer, WireFormTable) {
  start();
  struct Case {
    const char* name;
    std::string bytes;
    bool answered;
    std::optional<HookRequest> expected;  // nothing: not handed on
  };
  const std::string payload_b64 = util::base64_encode(R"({"message":"hi"})");
  std::string unpadded = payload_b64;
  while (unpadded.back() == '=') unpadded.pop_back();
  const std::string prefix = R"({"eventType":"Stop","pad":")";
  const std::string big_body = prefix + std::string(kMaxHookBody - prefix.size() - 2, 'x') + "\"}";

  const Case cases[] = {
      {"get", "GET /hook?eventType=Stop&terminalId=t1&env=release&version=7&hookToken=k HTTP/1.1\r\nHost: x\r\n\r\n", true,
       with([](auto& r) {
         r.event_type = "Stop";
         r.terminal_id = "t1";
         r.env = "release";
         r.version = "7";
         r.hook_token = "k";
       })},
      {"percent and plus", "GET /hook?terminalId=t%201&worktreePath=a+b&sourcePayloadB64=" + payload_b64 + " HTTP/1.1\r\n",
       true, with([](auto& r) {
         r.terminal_id = "t 1";
         r.worktree_path = "a+b";
         r.source_payload = R"({"message":"hi"})";
       })},
      {"longer path", "GET /hook/extra?eventType=Stop HTTP/1.1\r\n", true,
       with([](auto& r) { r.event_type = "Stop"; })},
      {"no HTTP suffix", "GET /hook?env=release\r\n", true, with([](auto& r) { r.env = "release\r\n"; })},
      {"no query", "GET /hook HTTP/1.1\r\n\r\n", true, HookRequest{}},
      {"odd pieces", "GET /hook?eventType=Stop=1&junk&=v&turnId=u HTTP/1.1\r\n", true, with([](auto& r) {
         r.event_type = "Stop=1";
         r.turn_id = "u";
       })},
      {"repeats", "GET /hook?eventType=a&eventType=b&messageExcerpt=%20hi%20&messageExcerpt=%20 HTTP/1.1\r\n", true,
       with([](auto& r) {
         r.event_type = "b";
         r.message_excerpt = "hi";
       })},
      {"background yes", "GET /hook?backgroundWork=%20yes%20 HTTP/1.1\r\n", true,
       with([](auto& r) { r.background_work = true; })},
      {"background on", "GET /hook?background_work=on HTTP/1.1\r\n", true, HookRequest{}},
      {"unpadded b64", "GET /hook?sourcePayloadB64=" + unpadded + " HTTP/1.1\r\n", true, HookRequest{}},
      {"post", post(R"({"eventType":"Stop","version":7,"backgroundWork":"TRUE","piSessionId":"p","message_excerpt":" m "})"),
       true, with([](auto& r) {
         r.event_type = "Stop";
         r.background_work = true;
         r.pi_session_id = "p";
         r.message_excerpt = "m";
       })},
      {"plus length", post(R"({"turnId":"u"})", "content-LENGTH: +14"), true, with([](auto& r) { r.turn_id = "u"; })},
      {"negative length", post(R"({"turnId":"u"})", "Content-Length: -1"), true, HookRequest{}},
      {"junk length", post(R"({"turnId":"u"})", "Content-Length: 12abc"), true, HookRequest{}},
      {"trailing junk", post(R"({"turnId":"u"} x)"), true, HookRequest{}},
      {"not an object", post("[1]"), true, HookRequest{}},
      {"payload object", post(R"({"sourcePayload":{"b":1,"a":[1, 2]}})"), true,
       with([](auto& r) { r.source_payload = R"({"b":1,"a":[1,2]})"; })},
      {"payload null falls back", post(R"({"sourcePayload":null,"sourcePayloadB64":")" + payload_b64 + "\"}"), true,
       with([](auto& r) { r.source_payload = R"({"message":"hi"})"; })},
      {"deep nesting", post(std::string(50000, '[') + std::string(50000, ']')), true, HookRequest{}},
      {"largest body", post(big_body), true, with([](auto& r) { r.event_type = "Stop"; })},
      {"body too large", post("{}", "Content-Length: 262145"), true, HookRequest{}},
      {"short body", post("{\"a\":1}", "Content-Length: 50"), false, std::nullopt},
      {"other method", "PUT /hook HTTP/1.1\r\n\r\n", true, HookRequest{}},
      {"invalid UTF-8", "GET /hook?eventType=\xff HTTP/1.1\r\n", false, std::nullopt},
      {"line too long", "GET /hook?eventType=" + std::string(17000, 'a') + " HTTP/1.1\r\n", false, std::nullopt},
      {"closed at once", "", true, HookRequest{}},
  };
  for (bool byte_by_byte : {false, true}) {
    for (const Case& c : cases) {
      if (byte_by_byte && c.bytes.size() > 4096) continue;
      auto [answer, request] = exchange(c.bytes, byte_by_byte);
      EXPECT_EQ(answer, c.answered ? std::string(kHookResponse) : std::string()) << c.name << " bytewise=" << byte_by_byte;
      EXPECT_EQ(request, c.expected) << c.name << " bytewise=" << byte_by_byte;
    }
  }
}

TEST_F(AgentHookServer, IdleConnectionsAreClosedWithoutAnAnswer) {
  HookServerOptions options;
  options.connection_timeout = 300ms;
  start(options);
  Client idle(server->port());
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(idle.read_all(3000ms), "");
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 250ms);
  for (int i = 0; i < 200 && server->stats().timed_out == 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(server->stats().timed_out, 1u);
  EXPECT_EQ(next_request(100ms), std::nullopt);
}

TEST_F(AgentHookServer, TheDefaultLimitIsFiveSeconds) {
  start();
  Client idle(server->port());
  idle.send_all("GET /hook?eventType=Stop");  // never finished
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(idle.read_all(7000ms), "");
  const auto waited = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(waited, 4900ms);
  EXPECT_LT(waited, 6500ms);
}

TEST_F(AgentHookServer, PortFallbackAndDiscoveryFiles) {
  // Hold a port so that the preferred one is taken.
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  socklen_t len = sizeof addr;
  getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &len);
  const uint16_t taken = ntohs(addr.sin_port);

  ManagerOptions manager_options;
  manager_options.data_dir = dir.path();
  manager_options.hook_port = taken;
  manager_options.hook_token = "tok";
  auto m = std::make_shared<AgentStateManager>(manager_options);
  HookServerOptions options;
  options.pid = 77;
  auto bound = HookServer::bind(m, options);
  ASSERT_TRUE(bound);
  const uint16_t port = (*bound)->port();
  EXPECT_NE(port, taken);
  EXPECT_EQ(m->hook_port(), port);
  EXPECT_EQ(util::fs::read_to_string(dir.path() / "hook-port"), std::to_string(port) + "\n");
  EXPECT_EQ(util::fs::read_to_string(dir.path() / "instances/77/hook-port"), std::to_string(port) + "\n");
  EXPECT_EQ(util::fs::read_to_string(dir.path() / "hook-token"), "tok\n");
  EXPECT_EQ(util::fs::read_to_string(dir.path() / "instances/77/hook-token"), "tok\n");
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(dir.path() / "instances/77/hook-token").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ::close(holder);
}

TEST_F(AgentHookServer, ConnectionsBeyondTheCapWaitForASlot) {
  HookServerOptions options;
  options.io_threads = 1;  // the cap is shared out over the I/O threads
  options.max_connections = 2;
  options.connection_timeout = 400ms;
  start(options);
  Client a(server->port());
  Client b(server->port());
  std::this_thread::sleep_for(50ms);
  const auto begin = std::chrono::steady_clock::now();
  auto [answer, request] = exchange("GET /hook?turnId=u HTTP/1.1\r\n");
  EXPECT_EQ(answer, kHookResponse);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 300ms);  // served once an idle one timed out
  EXPECT_LE(server->stats().active_connections, 2u);
}

TEST_F(AgentHookServer, EveryRequestIsAccountedForWhenRoutingFallsBehind) {
  HookServerOptions options;
  options.max_pending_requests = 2;
  std::mutex gate;
  std::unique_lock hold(gate);
  ManagerOptions manager_options;
  manager_options.data_dir = dir.path();
  manager = std::make_shared<AgentStateManager>(manager_options);
  options.handler = [&](HookRequest) { std::lock_guard wait(gate); };
  auto bound = HookServer::bind(manager, options);
  ASSERT_TRUE(bound);
  server = std::move(*bound);
  server->run();
  for (int i = 0; i < 10; ++i) {
    Client c(server->port());
    c.send_all("GET /hook?eventType=Stop HTTP/1.1\r\n\r\n");
    c.shutdown_write();
    EXPECT_EQ(c.read_all(), kHookResponse);
  }
  hold.unlock();
  for (int i = 0; i < 200 && server->stats().active_connections > 0; ++i) std::this_thread::sleep_for(5ms);
  HookServerStats stats = server->stats();
  EXPECT_EQ(stats.accepted, 10u);
  EXPECT_EQ(stats.answered, 10u);
  EXPECT_EQ(stats.routed + stats.dropped_busy, 10u);
  EXPECT_GE(stats.dropped_busy, 1u);
  server.reset();  // its handler uses this test's gate
}

TEST_F(AgentHookServer, RoutesThroughTheManagerWithTheToken) {
  ManagerOptions manager_options;
  manager_options.data_dir = dir.path();
  manager_options.hook_token = "secret";
  manager_options.hook_port = 0;
  manager = std::make_shared<AgentStateManager>(manager_options);
  auto bound = HookServer::bind(manager, {});
  ASSERT_TRUE(bound);
  server = std::move(*bound);
  server->run();
  manager->register_session_with_workspace("t1", "/w", "main", std::nullopt, TerminalSurface::TerminalSession);
  auto send = [&](std::string query) {
    Client c(server->port());
    c.send_all("GET /hook?" + query + " HTTP/1.1\r\n\r\n");
    c.shutdown_write();
    EXPECT_EQ(c.read_all(), kHookResponse);
  };
  auto wait_processed = [&](uint64_t n) {
    for (int i = 0; i < 400 && server->stats().processed < n; ++i) std::this_thread::sleep_for(5ms);
  };
  send("eventType=UserPromptSubmit&terminalId=t1&env=release&version=7");  // no token
  wait_processed(1);
  EXPECT_EQ(manager->get_state("t1"), AgentState::Idle);
  send("eventType=UserPromptSubmit&terminalId=t1&env=release&version=7&hookToken=secret");
  wait_processed(2);
  EXPECT_EQ(manager->get_state("t1"), AgentState::Working);
}

}  // namespace
}  // namespace qz_agent
