#pragma once
// The emulator state shared by the reader thread and the UI thread.
//
// `FairMutex` hands the lock over in arrival order, roughly: the reader
// thread re-locks after every chunk it parses, and a plain mutex would let it
// win every time while the UI thread waits for a frame.

#include <memory>
#include <mutex>

#include "qz_terminal_core/term/term.h"

namespace qz_terminal_core {

class FairMutex {
 public:
  void lock() {
    next_.lock();
    data_.lock();
    next_.unlock();
  }
  void unlock() { data_.unlock(); }
  bool try_lock() {
    if (!next_.try_lock()) return false;
    bool ok = data_.try_lock();
    next_.unlock();
    return ok;
  }

 private:
  std::mutex next_;
  std::mutex data_;
};

// The emulator with the listener it reports to and the lock that guards it.
struct SharedTerm {
  SharedTerm(const term::Config& config, term::GridSize size, std::unique_ptr<term::EventListener> events)
      : listener(std::move(events)), term(config, size, *listener) {}
  std::unique_ptr<term::EventListener> listener;
  FairMutex mutex;
  term::Term term;
};

}  // namespace qz_terminal_core
