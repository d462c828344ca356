#include "stack_guard.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>

#include "util/fatal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define DUVE_ASAN_FIBERS 1
#endif

namespace duve {
namespace {

struct StackBounds {
  bool known = false;
  uintptr_t low = 0;  // the lowest usable address
};

// The bounds of the stack the thread runs on now: its own, or a segment.
thread_local StackBounds current_bounds;
thread_local bool thread_bounds_read = false;

StackBounds thread_stack_bounds() {
  StackBounds bounds;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return bounds;
  void* address = nullptr;
  size_t size = 0;
  size_t guard = 0;
  if (pthread_attr_getstack(&attr, &address, &size) == 0 && address != nullptr) {
    pthread_attr_getguardsize(&attr, &guard);
    bounds.known = true;
    bounds.low = reinterpret_cast<uintptr_t>(address) + guard;
  }
  pthread_attr_destroy(&attr);
  return bounds;
}

struct Segment {
  explicit Segment(size_t size) : page(static_cast<size_t>(sysconf(_SC_PAGESIZE))), total(size + page) {
    void* memory = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) util::fatal("failed to allocate a stack segment");
    base = static_cast<std::byte*>(memory);
    // An overflow of the segment faults instead of writing past it.
    mprotect(base, page, PROT_NONE);
  }
  ~Segment() { munmap(base, total); }
  std::byte* usable() const { return base + page; }
  size_t usable_size() const { return total - page; }

  size_t page;
  size_t total;
  std::byte* base = nullptr;
};

struct Switch {
  layout_engine::FunctionRef<void()>* step;
  ucontext_t caller;
  ucontext_t callee;
  const void* caller_bottom = nullptr;
  size_t caller_size = 0;
};

void segment_entry(unsigned int high, unsigned int low) {
  auto* s = reinterpret_cast<Switch*>((static_cast<uintptr_t>(high) << 32) | static_cast<uintptr_t>(low));
#if DUVE_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(nullptr, &s->caller_bottom, &s->caller_size);
#endif
  (*s->step)();
#if DUVE_ASAN_FIBERS
  // This segment is finished: nothing of its fake stack is kept.
  __sanitizer_start_switch_fiber(nullptr, s->caller_bottom, s->caller_size);
#endif
  setcontext(&s->caller);
}

}  // namespace

std::optional<size_t> remaining_stack() {
  if (!thread_bounds_read) {
    thread_bounds_read = true;
    current_bounds = thread_stack_bounds();
  }
  if (!current_bounds.known) return std::nullopt;
  auto position = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return position > current_bounds.low ? position - current_bounds.low : 0;
}

void run_on_new_stack(layout_engine::FunctionRef<void()> step) {
  (void)remaining_stack();  // reads the thread's own bounds first
  Segment segment(kStackGuardSegment);
  Switch s{&step, {}, {}};
  if (getcontext(&s.callee) != 0) util::fatal("failed to switch to a new stack segment");
  s.callee.uc_stack.ss_sp = segment.usable();
  s.callee.uc_stack.ss_size = segment.usable_size();
  s.callee.uc_link = nullptr;
  auto address = reinterpret_cast<uintptr_t>(&s);
  makecontext(&s.callee, reinterpret_cast<void (*)()>(segment_entry), 2, static_cast<unsigned int>(address >> 32),
              static_cast<unsigned int>(address & 0xffffffffu));

  StackBounds saved = current_bounds;
  current_bounds = {true, reinterpret_cast<uintptr_t>(segment.usable())};
#if DUVE_ASAN_FIBERS
  void* fake_stack = nullptr;
  __sanitizer_start_switch_fiber(&fake_stack, segment.usable(), segment.usable_size());
#endif
  if (swapcontext(&s.caller, &s.callee) != 0) util::fatal("failed to switch to a new stack segment");
#if DUVE_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
  current_bounds = saved;
}

}  // namespace duve
