#pragma once
// The terminal as an entity of the application.
//
// `TerminalModel` is the entity's state: it owns the `Terminal` made from a
// spawned builder and, for a pseudo-terminal, the event task that drains the
// terminal's event queue on the UI thread and applies each batch inside an
// update of the entity. The terminal's reports become the entity's own:
// `Event` values go to the entity's subscribers, redraw requests notify its
// observers.
//
//   auto built = co_await TerminalBuilder::build_async(options, cx.background_executor());
//   if (!built) ...;
//   auto terminal = app.new_entity<TerminalModel>([&](duve::Context<TerminalModel>& cx) {
//     return TerminalModel::subscribe(std::move(*built), cx, clipboard);
//   });
//   auto sub = app.subscribe<qz_terminal_core::Event>(terminal, on_terminal_event);
//
// Main thread only. Releasing the entity drops the event task (closing the
// queue) and then the `Terminal` (ending the session).

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "duve/action.h"
#include "duve/app.h"
#include "qz_terminal_core/terminal.h"
#include "scheduler/task.h"

namespace qz_terminal_core {

// The system clipboard as the terminal uses it (program clipboard writes and
// permitted reads).
class TerminalClipboard {
 public:
  virtual ~TerminalClipboard() = default;
  virtual void write_text(std::string text) = 0;
  virtual std::optional<std::string> read_text() = 0;
};

class TerminalModel;

// The `TerminalHost` of calls made inside one update of a terminal entity.
class TerminalEntityHost final : public TerminalHost {
 public:
  TerminalEntityHost(duve::Context<TerminalModel>& cx, TerminalClipboard* clipboard)
      : cx_(cx), clipboard_(clipboard) {}
  void emit(Event event) override;
  void notify() override;
  void write_to_clipboard(std::string text) override;
  std::optional<std::string> read_from_clipboard() override;

 private:
  duve::Context<TerminalModel>& cx_;
  TerminalClipboard* clipboard_;
};

class TerminalModel {
 public:
  // Turns `builder` into the entity's state; call it from the entity's
  // constructor. A pseudo-terminal gets its event task here. Without a
  // clipboard, clipboard writes are dropped and reads find nothing.
  static TerminalModel subscribe(TerminalBuilder builder, duve::Context<TerminalModel>& cx,
                                 std::shared_ptr<TerminalClipboard> clipboard = nullptr);

  Terminal& terminal() { return *terminal_; }
  const Terminal& terminal() const { return *terminal_; }

  // For the terminal's calls that report back (pointer, selection,
  // modifiers), within the same update:
  //   auto host = model.host(cx);
  //   model.terminal().mouse_down(event, host);
  TerminalEntityHost host(duve::Context<TerminalModel>& cx) { return TerminalEntityHost(cx, clipboard_.get()); }
  // Applies one batch of queue items (the event task's step).
  void process_events(std::span<QueuedTerminalEvent> items, duve::Context<TerminalModel>& cx);
  bool has_event_task() const { return event_task_.is_spawned(); }

 private:
  TerminalModel() = default;

  std::unique_ptr<Terminal> terminal_;
  std::shared_ptr<TerminalClipboard> clipboard_;
  // Declared last, so dropped first: the queue closes before the session ends.
  scheduler::Task<void> event_task_;
};

// The data-less actions "terminal::Copy" and "terminal::Paste"; the terminal
// view handles them.
namespace actions {
DUVE_ACTION(Copy);
DUVE_ACTION(Paste);
}  // namespace actions

}  // namespace qz_terminal_core
