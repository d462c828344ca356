#pragma once
// A counting semaphore acquired by callback instead of by blocking, so that
// waiting for a permit never holds a thread. Process-wide instances bound git
// work over all repositories: `git_io_semaphore()` (2 permits: summary and
// detail sweeps) and `hunk_load_semaphore()` (3 permits: hunk loads).
//
//   auto ticket = sem.acquire([this](AsyncSemaphore::Permit p) {
//     permit_ = std::move(p);   // held until dropped
//     ...continue the work...
//   });
//   // dropping `ticket` before the grant withdraws the request
//
// Grants happen in request order, either inside `acquire` (a permit was
// free) or inside the release that frees one, on the releasing thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace qz_git {

class AsyncSemaphore {
 public:
  explicit AsyncSemaphore(size_t permits) : available_(permits) {}
  AsyncSemaphore(const AsyncSemaphore&) = delete;
  AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

  class Permit {
   public:
    Permit() = default;
    Permit(Permit&& o) noexcept : owner_(std::exchange(o.owner_, nullptr)) {}
    Permit& operator=(Permit&& o) noexcept {
      if (this != &o) {
        reset();
        owner_ = std::exchange(o.owner_, nullptr);
      }
      return *this;
    }
    ~Permit() { reset(); }
    void reset() {
      if (auto* s = std::exchange(owner_, nullptr)) s->release();
    }
    explicit operator bool() const { return owner_ != nullptr; }

   private:
    friend class AsyncSemaphore;
    explicit Permit(AsyncSemaphore* owner) : owner_(owner) {}
    AsyncSemaphore* owner_ = nullptr;
  };

  // Withdraws the request when dropped before the grant.
  class Ticket {
   public:
    Ticket(AsyncSemaphore* owner, uint64_t id) : owner_(owner), id_(id) {}
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket() { owner_->withdraw(id_); }

   private:
    AsyncSemaphore* owner_;
    uint64_t id_;
  };

  std::unique_ptr<Ticket> acquire(std::function<void(Permit)> granted);
  size_t available() const;
  size_t waiting() const;

 private:
  void release();
  void withdraw(uint64_t id);

  struct Waiter {
    uint64_t id;
    std::function<void(Permit)> granted;
  };
  mutable std::mutex mutex_;
  size_t available_;
  uint64_t next_id_ = 1;
  std::deque<Waiter> waiters_;
};

AsyncSemaphore& git_io_semaphore();
AsyncSemaphore& hunk_load_semaphore();

}  // namespace qz_git
