// The hook endpoint with a real agent state manager, for load tests.
//
// Usage: agent_hook_load_server [io-threads]
// Prints "port <n>" and "token <t>" on standard output, then serves until it
// reads "quit" on standard input. Meanwhile a thread drains the manager's
// channels as the application does, and another reads the agent state every
// millisecond and records how long each read had to wait. On "report" (and
// on "quit") it prints the server's counters, the reader's waits and the
// process's resident memory.

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "agent/agent_state_manager.h"
#include "agent/hook_server.h"

namespace {

using namespace std::chrono_literals;
using qz_agent::AgentStateManager;

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/qz-hook-load-XXXXXX";
  const std::string data_dir = mkdtemp(pattern);

  qz_agent::ManagerOptions options;
  options.data_dir = data_dir;
  options.hook_token = "bench-token";
  options.hook_port = 0;
  auto manager = std::make_shared<AgentStateManager>(options);
  constexpr int kTerminals = 64;
  std::vector<std::string> worktrees;
  for (int i = 0; i < kTerminals; ++i) {
    worktrees.push_back(fmt::format("/bench/w{}", i % 16));
    manager->register_session_with_workspace(fmt::format("t{}", i), worktrees.back(), "main", std::string_view("ws"),
                                             qz_agent::TerminalSurface::TerminalSession);
  }

  qz_agent::HookServerOptions server_options;
  if (argc > 1) server_options.io_threads = static_cast<size_t>(std::stoul(argv[1]));
  auto server = qz_agent::HookServer::bind(manager, server_options);
  if (!server) {
    fmt::print(stderr, "bind failed: {}\n", server.error());
    return 1;
  }
  (*server)->run();

  std::atomic<bool> stop{false};
  // The application's side: drain every channel.
  std::thread drainer([&] {
    auto ticks = manager->state_change_receiver();
    auto settled = manager->settled_review_receiver();
    auto intents = manager->lifecycle_notification_receiver();
    auto prompts = manager->prompt_submit_receiver();
    while (!stop) {
      bool any = false;
      while (ticks.try_recv()) any = true;
      while (settled.try_recv()) any = true;
      while (intents.try_recv()) any = true;
      while (prompts.try_recv()) any = true;
      if (!any) std::this_thread::sleep_for(1ms);
    }
  });
  // A reader of the agent state, as the sidebar and the dock badge are.
  std::atomic<int64_t> max_wait_us{0};
  std::atomic<uint64_t> reads{0};
  std::atomic<uint64_t> slow_reads{0};  // over 5 ms
  std::thread reader([&] {
    int i = 0;
    while (!stop) {
      const auto begin = std::chrono::steady_clock::now();
      manager->get_state(fmt::format("t{}", i++ % kTerminals));
      manager->collect_worktree_notification_snapshots(worktrees);
      manager->unseen_session_count();
      const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin).count();
      int64_t seen = max_wait_us.load();
      while (waited > seen && !max_wait_us.compare_exchange_weak(seen, waited)) {
      }
      if (waited > 5000) ++slow_reads;
      ++reads;
      std::this_thread::sleep_for(1ms);
    }
  });

  auto report = [&] {
    const qz_agent::HookServerStats s = (*server)->stats();
    fmt::print("accepted={} answered={} routed={} processed={} dropped_busy={} failed={} timed_out={} active={}\n",
               s.accepted, s.answered, s.routed, s.processed, s.dropped_busy, s.failed, s.timed_out,
               s.active_connections);
    fmt::print("reader reads={} max_wait_us={} over_5ms={}\n", reads.load(), max_wait_us.exchange(0), slow_reads.exchange(0));
    const long rss = resident_kib();
    malloc_trim(0);  // what the allocator keeps cached is not live memory
    fmt::print("rss_kib={} after_trim_kib={}\n", rss, resident_kib());
    std::fflush(stdout);
  };

  fmt::print("port {}\ntoken {}\n", (*server)->port(), manager->hook_token());
  std::fflush(stdout);
  std::string command;
  while (std::getline(std::cin, command)) {
    if (command == "report") report();
    if (command == "quit") break;
  }
  report();
  stop = true;
  reader.join();
  drainer.join();
  server->reset();
  std::filesystem::remove_all(data_dir);
  return 0;
}
