#pragma once
// The hook endpoint: HTTP/1.1 on 127.0.0.1, where the agents' hook scripts
// report their events (see hook_request.h for the wire protocol).
//
// `bind` listens on the manager's preferred port (31416), else on a port the
// system picks; stores the bound port in the manager; and writes the port
// and token files the hook scripts read (settings/shell_hooks.h, "hook
// endpoint discovery"). `run` starts the server's I/O threads
// (two by default, each accepting on the same port), which read exactly one
// request from each connection (five seconds at most per connection),
// answer every well-read request with the same empty "HTTP/1.1 200 OK" and
// hand it to a routing thread of the server's own, so disk work and manager
// locks never hold up the socket work.
//
//   auto server = qz_agent::HookServer::bind(manager);
//   if (!server) QZ_WARN("[app] Hook server bind error: {}", server.error());
//   else (*server)->run();
//
// Bounded: request and header lines (16 KiB), bodies (256 KiB), JSON nesting,
// concurrent connections (further ones wait in the listen backlog) and the
// requests waiting for routing (further ones are answered, then dropped with
// a rate-limited warning). Destroying the server stops both threads.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "agent/agent_state_manager.h"
#include "agent/hook_request.h"
#include "util/error.h"

namespace qz_agent {

struct HookServerOptions {
  // Where the port and token files go; the manager's data folder when unset.
  std::optional<std::filesystem::path> data_dir;
  pid_t pid = 0;  // this process when 0
  std::chrono::milliseconds connection_timeout{5000};
  // I/O threads, each with its own listening socket on the port.
  size_t io_threads = 2;
  std::chrono::milliseconds accept_error_pause{200};
  size_t max_connections = 256;
  size_t max_line = 16384;
  size_t max_pending_requests = 8192;
  // What is done with each answered request (the hook router by default).
  std::function<void(HookRequest)> handler;
};

// Counts since the server started; every accepted connection ends in exactly
// one of: routed, dropped_busy, failed (timed out or unreadable).
struct HookServerStats {
  uint64_t accepted = 0;
  uint64_t answered = 0;
  uint64_t routed = 0;
  uint64_t dropped_busy = 0;
  uint64_t failed = 0;
  uint64_t timed_out = 0;  // among the failed
  uint64_t processed = 0;  // routed requests the handler has finished
  uint64_t active_connections = 0;
};

class HookServer {
 public:
  static util::Result<std::unique_ptr<HookServer>> bind(std::shared_ptr<AgentStateManager> manager,
                                                         HookServerOptions options = {});
  ~HookServer();
  HookServer(const HookServer&) = delete;
  HookServer& operator=(const HookServer&) = delete;

  // Starts accepting; call once.
  void run();
  uint16_t port() const;
  HookServerStats stats() const;

  struct Impl;

 private:
  explicit HookServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qz_agent
