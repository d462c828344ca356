#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <source_location>

namespace scheduler {

// Where background work runs. Every spawn in the application uses Medium;
// RealtimeAudio gets a dedicated real-time thread instead of a queue.
enum class Priority : uint8_t { RealtimeAudio = 0, High = 1, Medium = 2, Low = 3 };

// Carried by every task and read by the dispatcher before it runs a step:
// where the task was spawned, and the closed flag of its executor (a task of
// a closed executor is cancelled instead of run).
struct RunnableMeta {
  std::source_location location;
  std::shared_ptr<std::atomic<bool>> closed;

  bool is_closed() const { return closed && closed->load(std::memory_order_acquire); }
};

}  // namespace scheduler
