#pragma once
// The "PTY reader" thread: reads the pseudo-terminal, parses the output into
// the shared emulator state, writes input, applies resizes and watches for
// the child's exit.
//
// It owns the `Pty` and drops it (hanging up the session) when it ends: after
// the child exited and its last output was parsed, or on `Shutdown`. While
// the event queue holds too many unanswered replies it stops reading, so a
// program flooding queries cannot grow memory without bound.
//
//   auto loop = PtyEventLoop::start(shared, sender, std::move(pty));
//   loop.notifier.send(LoopMessage::input("ls\r"));
//   ...
//   loop.notifier.send(LoopMessage::shutdown());
//   loop.thread.join();

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qz_terminal_core/event_queue.h"
#include "qz_terminal_core/pty.h"
#include "qz_terminal_core/shared_term.h"

namespace qz_terminal_core {

struct LoopMessage {
  // Input is what the user sends and is never dropped; replies answer the
  // program's queries and are dropped while too much unwritten input waits
  // (a program that floods queries without reading its input).
  enum class Kind : uint8_t { Input, Reply, Resize, Shutdown };
  Kind kind = Kind::Input;
  std::string bytes;
  term::WindowSize size;

  static LoopMessage input(std::string bytes) { return {Kind::Input, std::move(bytes), {}}; }
  static LoopMessage reply(std::string bytes) { return {Kind::Reply, std::move(bytes), {}}; }
  static LoopMessage resize(term::WindowSize size) { return {Kind::Resize, {}, size}; }
  static LoopMessage shutdown() { return {Kind::Shutdown, {}, {}}; }
};

struct LoopChannel;

// The sending side of the loop's message channel; cheap to copy, never blocks.
class Notifier {
 public:
  explicit Notifier(std::shared_ptr<LoopChannel> channel) : channel_(std::move(channel)) {}
  // False when the loop has ended.
  bool send(LoopMessage message) const;

 private:
  std::shared_ptr<LoopChannel> channel_;
};

struct PtyEventLoop {
  Notifier notifier;
  std::thread thread;

  static util::Result<PtyEventLoop> start(std::shared_ptr<SharedTerm> term, TerminalEventSender events,
                                          std::unique_ptr<Pty> pty);
};

}  // namespace qz_terminal_core
