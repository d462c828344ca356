#pragma once
// The event task of a terminal: drains its event queue on the UI thread in
// timed batches.
//
// Idle, it waits for the first item and processes it alone at once. It then
// opens a batch window (16 ms while visible, 200 ms while hidden) and
// collects what arrives until the window ends, an item the program waits for
// arrives (`EventBatch::add`) or the batch is full; a window that stays
// empty sends it back to idle. The reader thread only wakes the task, never
// runs anything of it. Dropping the task drops the receiver, which closes
// the queue (and releases a reader paused for back-pressure).

#include <chrono>
#include <functional>
#include <span>

#include "qz_terminal_core/event_queue.h"
#include "scheduler/executor.h"
#include "scheduler/task.h"

namespace qz_terminal_core {

// Where the batches go.
struct EventTaskSink {
  // The window of the batch about to open.
  std::function<std::chrono::milliseconds()> window;
  // Applies one batch; false ends the task (the terminal is gone).
  std::function<bool(std::span<QueuedTerminalEvent>)> process;
};

// Runs on the foreground executor; the windows are timers of `background`.
scheduler::Task<void> run_event_task(TerminalEventReceiver events, EventTaskSink sink,
                                     scheduler::BackgroundExecutor background,
                                     scheduler::ForegroundExecutor foreground);

}  // namespace qz_terminal_core
