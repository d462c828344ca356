#pragma once
// The queue that carries emulator events from the reader thread to the UI.
//
// One producer side (`TerminalEventSender`, cloned freely; the reader thread
// sends while it parses) and one consumer (`TerminalEventReceiver`, drained by
// the terminal's event task on the UI thread). Sending never blocks.
//
// The queue cannot grow without bound under a flood of output:
//  - wake-ups, bells and cursor-blinking changes are flags, coalesced into one
//    item each until received;
//  - only the latest title (or title reset) and the latest clipboard write
//    are kept;
//  - replies the program waits for (writes, colour, size and clipboard
//    requests) are counted: from an eighth of the capacity on, the reader
//    thread stops reading the pseudo-terminal (see `over_high_water` and
//    `set_on_drained`) until the UI has caught up, and past the capacity
//    further replies are dropped.
//
// Dropping the receiver closes the queue: later events are discarded.
//
//   auto [sender, receiver] = channel();
//   receiver.set_waker([&] { post_to_ui(drain); });   // UI side
//   sender.send(term::event::Wakeup{});               // reader thread
//   while (auto item = receiver.try_recv()) ...

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "qz_terminal_core/term/event.h"

namespace qz_terminal_core {

// Stands for any number of wake-ups sent since the last receive; delivered
// after the events queued at that moment.
struct CoalescedWakeup {};

using QueuedTerminalEvent = std::variant<term::TermEvent, CoalescedWakeup>;

// Whether an item closes the current batch at once: the program waits for it.
bool ends_batch(const QueuedTerminalEvent& item);

// A decimal number from the environment: unset, invalid UTF-8, empty after
// trimming, a lone sign, any non-digit after one optional '+', or overflow
// give `fallback`.
size_t env_usize(const char* name, size_t fallback);
uint64_t env_u64(const char* name, uint64_t fallback);

struct EventQueueShared;

class TerminalEventSender {
 public:
  explicit TerminalEventSender(std::shared_ptr<EventQueueShared> shared) : shared_(std::move(shared)) {}
  void send(term::TermEvent event) const;
  // True while so many replies wait that the reader should stop reading.
  bool over_high_water() const;
  // Called (on the consumer's thread) when the replies fall back below the
  // high-water mark after having been above it.
  void set_on_drained(std::function<void()> callback) const;

 private:
  std::shared_ptr<EventQueueShared> shared_;
};

class TerminalEventReceiver {
 public:
  explicit TerminalEventReceiver(std::shared_ptr<EventQueueShared> shared) : shared_(std::move(shared)) {}
  TerminalEventReceiver(TerminalEventReceiver&&) = default;
  TerminalEventReceiver& operator=(TerminalEventReceiver&&) = default;
  ~TerminalEventReceiver();

  // The next item without waiting.
  std::optional<QueuedTerminalEvent> try_recv();
  // Waits until an item arrives or the deadline passes (for consumers on a
  // thread of their own; the UI task registers a waker instead).
  std::optional<QueuedTerminalEvent> recv_until(std::chrono::steady_clock::time_point deadline);
  // Called from the producer's thread whenever an item may be ready; it
  // must only schedule the consumer, never receive inline.
  void set_waker(std::function<void()> waker);

  size_t batch_limit() const;
  size_t capacity() const;

 private:
  std::shared_ptr<EventQueueShared> shared_;
};

// Hands every emulator event to the queue.
class TerminalEventListener final : public term::EventListener {
 public:
  explicit TerminalEventListener(TerminalEventSender sender) : sender_(std::move(sender)) {}
  void send_event(term::TermEvent event) override { sender_.send(std::move(event)); }

 private:
  TerminalEventSender sender_;
};

// A new queue; reads QZ_TERMINAL_EVENT_QUEUE_CAPACITY (default 1024, the
// most replies held) and QZ_TERMINAL_EVENT_BATCH_LIMIT (default 128), 0
// counting as 1.
std::pair<TerminalEventSender, TerminalEventReceiver> channel();

}  // namespace qz_terminal_core
