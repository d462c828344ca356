#pragma once
// Wake-up handles.
//
// Whatever a task waits for (a timer, a channel, another task) keeps a
// `Waker` while the task is suspended and calls `wake` once it is ready. A
// waker belongs to one suspension of one task: waking it after the task has
// moved on is ignored, so a late wake-up can never resume a coroutine at the
// wrong place. Wakers may be copied, kept and woken on any thread.

#include <atomic>
#include <cstdint>
#include <utility>

namespace scheduler {

// Something that can be woken: a task, a blocked thread, a shared result.
// Counted; the count is atomic so wakers travel between threads.
class WakeTarget {
 public:
  void retain() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) const_cast<WakeTarget*>(this)->last_reference_gone();
  }
  virtual void wake(uint64_t generation) = 0;

 protected:
  WakeTarget() = default;
  virtual ~WakeTarget() = default;
  // Default: delete. Tasks override it to drop a remaining body on their executor first.
  virtual void last_reference_gone() { delete this; }
  mutable std::atomic<uint32_t> refs_{1};
};

class Waker {
 public:
  Waker() = default;
  // Takes a new reference to `target`.
  Waker(WakeTarget* target, uint64_t generation) : target_(target), generation_(generation) {
    if (target_) target_->retain();
  }
  Waker(const Waker& other) : Waker(other.target_, other.generation_) {}
  Waker(Waker&& other) noexcept
      : target_(std::exchange(other.target_, nullptr)), generation_(other.generation_) {}
  Waker& operator=(Waker other) noexcept {
    std::swap(target_, other.target_);
    std::swap(generation_, other.generation_);
    return *this;
  }
  ~Waker() {
    if (target_) target_->release();
  }

  void wake() const {
    if (target_) target_->wake(generation_);
  }
  // Whether both wake the same suspension of the same target.
  bool will_wake(const Waker& other) const { return target_ == other.target_ && generation_ == other.generation_; }
  explicit operator bool() const { return target_ != nullptr; }

 private:
  WakeTarget* target_ = nullptr;
  uint64_t generation_ = 0;
};

}  // namespace scheduler
