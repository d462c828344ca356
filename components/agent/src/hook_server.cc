#include "agent/hook_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "agent/hook_router.h"
#include "rate_limit.h"
#include "settings/shell_hooks.h"
#include "util/log.h"
#include "util/utf8.h"

namespace qz_agent {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;
constexpr const char* kTarget = "qz_agent::hook_server";

#define SERVER_LOG(level, ...) QZ_LOG_TARGET(::util::log::Level::level, kTarget, __VA_ARGS__)

constexpr size_t kReadChunk = 8192;
constexpr size_t kMaxDrainBytes = 65536;
constexpr std::chrono::seconds kLingerLimit{1};

// "5s", or "300ms" when not whole seconds.
std::string format_duration(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return fmt::format("{}s", d.count() / 1000);
  return fmt::format("{}ms", d.count());
}

auto with_error(error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

// One accepted connection: its socket, its deadline and the bytes read but
// not yet consumed. Shared by the connection's coroutine and its timer.
struct Connection {
  explicit Connection(tcp::socket s) : socket(std::move(s)), deadline(socket.get_executor()) {}
  tcp::socket socket;
  asio::steady_timer deadline;
  bool timed_out = false;
  bool request_complete = false;  // every byte of the request was read
  std::string pending;
  size_t scanned = 0;  // bytes of `pending` known to hold no line feed
  std::array<char, kReadChunk> chunk{};
};

// Reads more bytes; false at the end of the stream.
asio::awaitable<util::Result<bool>> fill(Connection& c) {
  error_code ec;
  size_t n = co_await c.socket.async_read_some(asio::buffer(c.chunk), with_error(ec));
  if (ec == asio::error::eof) co_return false;
  if (ec) co_return util::fail("{}", ec.message());
  c.pending.append(c.chunk.data(), n);
  co_return true;
}

// One line with its line feed, or what is left at the end of the stream.
asio::awaitable<util::Result<std::string>> read_line(Connection& c, size_t max_line) {
  for (;;) {
    size_t newline = c.pending.find('\n', c.scanned);
    std::string line;
    if (newline != std::string::npos) {
      line = c.pending.substr(0, newline + 1);
      c.pending.erase(0, newline + 1);
      c.scanned = 0;
    } else {
      c.scanned = c.pending.size();
      if (c.pending.size() > max_line) co_return util::fail("line longer than {} bytes", max_line);
      auto more = co_await fill(c);
      if (!more) co_return std::unexpected(std::move(more).error());
      if (*more) continue;
      line = std::move(c.pending);
      c.pending.clear();
      c.scanned = 0;
    }
    if (line.size() > max_line) co_return util::fail("line longer than {} bytes", max_line);
    if (!util::utf8::is_valid(line)) co_return util::fail("stream did not contain valid UTF-8");
    co_return line;
  }
}

asio::awaitable<util::Result<std::string>> read_exact(Connection& c, size_t length) {
  while (c.pending.size() < length) {
    auto more = co_await fill(c);
    if (!more) co_return std::unexpected(std::move(more).error());
    if (!*more) co_return util::fail("early eof");
  }
  std::string body = c.pending.substr(0, length);
  c.pending.erase(0, length);
  c.scanned = 0;
  co_return body;
}

asio::awaitable<error_code> write_response(Connection& c) {
  error_code ec;
  co_await asio::async_write(c.socket, asio::buffer(kHookResponse.data(), kHookResponse.size()), with_error(ec));
  co_return ec;
}

}  // namespace

// One I/O thread with its own listening socket on the shared port; the
// kernel spreads new connections over the workers.
struct Worker {
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer slot_free{io};  // cancelled when a connection ends
  size_t active = 0;                 // on this worker's thread only
  size_t max_connections = 0;
  std::thread thread;
};

struct HookServer::Impl {
  Impl(std::shared_ptr<AgentStateManager> m, HookServerOptions o)
      : manager(std::move(m)), options(std::move(o)), queue(channel<HookRequest>(options.max_pending_requests)) {}

  std::shared_ptr<AgentStateManager> manager;
  HookServerOptions options;
  std::vector<std::unique_ptr<Worker>> workers;
  std::optional<std::pair<Sender<HookRequest>, Receiver<HookRequest>>> queue;
  std::thread router_thread;
  RateLimit busy_warnings{std::chrono::seconds(10)};

  std::atomic<uint64_t> accepted{0}, answered{0}, routed{0}, dropped_busy{0}, failed{0}, timed_out{0}, processed{0};
  std::atomic<uint64_t> active_connections{0};

  // Reads one request in either form and answers it; an error means the
  // request could not be read and nothing was answered.
  asio::awaitable<util::Result<HookRequest>> parse_hook_request(Connection& c) {
    HookRequest request;
    auto line = co_await read_line(c, options.max_line);
    if (!line) co_return std::unexpected(std::move(line).error());
    if (line->size() > 8 && line->starts_with("GET /hook")) {
      parse_hook_get_line(*line, request);
    } else if (line->size() > 9 && line->starts_with("POST /hook")) {
      size_t length = 0;
      for (;;) {
        auto header = co_await read_line(c, options.max_line);
        if (!header) co_return std::unexpected(std::move(header).error());
        if (header->empty() || *header == "\n" || *header == "\r\n") break;
        if (auto value = content_length_of_header(*header)) length = *value;
      }
      if (length > kMaxHookBody) {
        // Too large to read: answered, and nothing is acted on.
        error_code ec = co_await write_response(c);
        if (ec) co_return util::fail("{}", ec.message());
        ++answered;
        co_return HookRequest{};
      }
      if (length > 0) {
        auto body = co_await read_exact(c, length);
        if (!body) co_return std::unexpected(std::move(body).error());
        request = parse_hook_post_body(*body);
      }
      c.request_complete = true;
    }
    error_code ec = co_await write_response(c);
    if (!ec) ++answered;
    co_return request;
  }

  asio::awaitable<void> handle_connection(std::shared_ptr<Connection> c) {
    c->deadline.expires_after(options.connection_timeout);
    c->deadline.async_wait([c](error_code ec) {
      if (ec) return;
      c->timed_out = true;
      error_code ignored;
      c->socket.close(ignored);
    });

    auto request = co_await parse_hook_request(*c);
    c->deadline.cancel();
    if (!request) {
      ++failed;
      if (c->timed_out) {
        ++timed_out;
        SERVER_LOG(Warn, "[agent] Hook connection error: hook connection timed out after {}",
                   format_duration(options.connection_timeout));
      } else {
        SERVER_LOG(Warn, "[agent] Hook connection error: {}", request.error());
      }
      co_return;
    }
    if (auto sent = queue->first.try_send(std::move(*request)); sent) {
      ++routed;
    } else {
      ++dropped_busy;
      if (auto count = busy_warnings.note()) {
        SERVER_LOG(Warn, "[agent] Hook requests dropped: routing is behind ({} since the last report)", *count);
      }
    }

    // Closing with unread bytes resets the connection, which can destroy
    // the answer before the client reads it. Take what the client already
    // sent (the headers of a GET); when the request is not known to be
    // complete, half-close and wait briefly for the client to finish.
    std::string tail = std::move(c->pending);
    error_code ec;
    while (tail.size() < kMaxDrainBytes && c->socket.available(ec) > 0 && !ec) {
      size_t n = c->socket.read_some(asio::buffer(c->chunk), ec);
      if (ec) break;
      tail.append(c->chunk.data(), n);
    }
    const bool complete = c->request_complete || tail.starts_with("\r\n") || tail.starts_with("\n") ||
                          tail.find("\r\n\r\n") != std::string::npos || tail.find("\n\n") != std::string::npos;
    if (!complete) {
      c->socket.shutdown(tcp::socket::shutdown_send, ec);
      c->deadline.expires_after(kLingerLimit);
      c->deadline.async_wait([c](error_code wait_ec) {
        if (wait_ec) return;
        error_code ignored;
        c->socket.close(ignored);
      });
      size_t drained = tail.size();
      while (!ec && drained < kMaxDrainBytes) {
        drained += co_await c->socket.async_read_some(asio::buffer(c->chunk), with_error(ec));
      }
      c->deadline.cancel();
    }
    c->socket.shutdown(tcp::socket::shutdown_both, ec);
  }

  asio::awaitable<void> accept_loop(Worker& w) {
    for (;;) {
      while (w.active >= w.max_connections) {
        w.slot_free.expires_at(asio::steady_timer::time_point::max());
        error_code ignored;
        co_await w.slot_free.async_wait(with_error(ignored));
      }
      error_code ec;
      tcp::socket socket = co_await w.acceptor.async_accept(with_error(ec));
      if (ec == asio::error::operation_aborted || !w.acceptor.is_open()) co_return;
      if (ec) {
        SERVER_LOG(Warn, "[agent] Hook server accept error: {}", ec.message());
        asio::steady_timer pause(w.io, options.accept_error_pause);
        co_await pause.async_wait(with_error(ec));
        continue;
      }
      ++accepted;
      ++w.active;
      ++active_connections;
      asio::co_spawn(w.io, handle_connection(std::make_shared<Connection>(std::move(socket))),
                     [this, &w](std::exception_ptr) {
                       --w.active;
                       --active_connections;
                       w.slot_free.cancel();
                     });
    }
  }
};

HookServer::HookServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

util::Result<std::unique_ptr<HookServer>> HookServer::bind(std::shared_ptr<AgentStateManager> manager,
                                                           HookServerOptions options) {
  if (!options.handler) {
    options.handler = [m = manager.get()](HookRequest request) { process_hook_request(std::move(request), *m); };
  }
  if (options.pid == 0) options.pid = getpid();
  if (!options.data_dir) options.data_dir = manager->data_dir();
  const size_t threads = std::max<size_t>(1, options.io_threads);
  auto impl = std::make_unique<Impl>(manager, options);
  const auto loopback = asio::ip::make_address_v4("127.0.0.1");
  const uint16_t preferred = manager->hook_port();

  // Every worker listens on the same port (the kernel only lets processes
  // of this user join it).
  auto listen_on = [&](tcp::acceptor& acceptor, uint16_t port) -> error_code {
    error_code ec;
    if (acceptor.is_open()) acceptor.close(ec);
    acceptor.open(tcp::v4(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec && threads > 1) {
      const int one = 1;
      if (setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0) {
        ec = error_code(errno, boost::system::system_category());
      }
    }
    if (!ec) acceptor.bind(tcp::endpoint(loopback, port), ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    return ec;
  };
  for (size_t i = 0; i < threads; ++i) {
    auto worker = std::make_unique<Worker>();
    worker->max_connections = std::max<size_t>(1, (options.max_connections + threads - 1) / threads);
    impl->workers.push_back(std::move(worker));
  }
  tcp::acceptor& first = impl->workers.front()->acceptor;
  if (error_code ec = listen_on(first, preferred)) {
    SERVER_LOG(Warn, "[agent] Hook server port {} unavailable ({}); falling back to an ephemeral port", preferred,
               ec.message());
    if (error_code fallback = listen_on(first, 0)) return util::fail("failed to bind 127.0.0.1:0: {}", fallback.message());
  }
  error_code ec;
  const tcp::endpoint local = first.local_endpoint(ec);
  if (ec) {
    first.close(ec);
    return util::fail("failed to read the hook server's address: {}", ec.message());
  }
  const uint16_t bound = local.port();
  for (size_t i = 1; i < threads; ++i) {
    if (error_code joined = listen_on(impl->workers[i]->acceptor, bound)) {
      return util::fail("failed to listen on 127.0.0.1:{} again: {}", bound, joined.message());
    }
  }
  if (bound != preferred) manager->set_hook_port(bound);

  if (options.data_dir) {
    namespace files = qz_settings::shell_hooks;
    if (auto r = files::write_hook_port_discovery(*options.data_dir, bound); !r) {
      SERVER_LOG(Warn, "[agent] Failed to write hook port discovery file: {}", r.error());
    }
    if (auto r = files::write_hook_port_file(*options.data_dir, bound, options.pid); !r) {
      SERVER_LOG(Warn, "[agent] Failed to write instance hook port file: {}", r.error());
    }
    if (auto r = files::write_hook_token_discovery(*options.data_dir, manager->hook_token()); !r) {
      SERVER_LOG(Warn, "[agent] Failed to write hook token file: {}", r.error());
    }
    if (auto r = files::write_hook_token_file(*options.data_dir, manager->hook_token(), options.pid); !r) {
      SERVER_LOG(Warn, "[agent] Failed to write instance hook token file: {}", r.error());
    }
  }
  SERVER_LOG(Info, "[agent] Hook server listening on port {}", bound);
  return std::unique_ptr<HookServer>(new HookServer(std::move(impl)));
}

void HookServer::run() {
  Impl& impl = *impl_;
  impl.router_thread = std::thread([&impl, rx = impl.queue->second] {
    while (auto request = rx.recv()) {
      impl.options.handler(std::move(*request));
      ++impl.processed;
    }
  });
  for (auto& worker : impl.workers) {
    Worker& w = *worker;
    asio::co_spawn(w.io, impl.accept_loop(w), asio::detached);
    w.thread = std::thread([&w] { w.io.run(); });
  }
}

HookServer::~HookServer() {
  Impl& impl = *impl_;
  for (auto& worker : impl.workers) worker->io.stop();
  for (auto& worker : impl.workers) {
    if (worker->thread.joinable()) worker->thread.join();
    error_code ignored;
    worker->acceptor.close(ignored);
  }
  // The routing thread finishes what was queued, then ends.
  impl.queue.reset();
  if (impl.router_thread.joinable()) impl.router_thread.join();
}

uint16_t HookServer::port() const {
  error_code ec;
  auto endpoint = impl_->workers.front()->acceptor.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

HookServerStats HookServer::stats() const {
  const Impl& i = *impl_;
  return {i.accepted, i.answered, i.routed, i.dropped_busy, i.failed, i.timed_out, i.processed, i.active_connections};
}

}  // namespace qz_agent
