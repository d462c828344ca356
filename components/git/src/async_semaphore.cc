#include "git/async_semaphore.h"

#include <algorithm>

namespace qz_git {

std::unique_ptr<AsyncSemaphore::Ticket> AsyncSemaphore::acquire(std::function<void(Permit)> granted) {
  uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
    if (available_ == 0 || !waiters_.empty()) {
      waiters_.push_back({id, std::move(granted)});
      return std::make_unique<Ticket>(this, id);
    }
    --available_;
  }
  auto ticket = std::make_unique<Ticket>(this, id);
  granted(Permit(this));
  return ticket;
}

void AsyncSemaphore::release() {
  std::function<void(Permit)> next;
  {
    std::lock_guard lock(mutex_);
    if (waiters_.empty()) {
      ++available_;
      return;
    }
    next = std::move(waiters_.front().granted);
    waiters_.pop_front();
  }
  next(Permit(this));
}

void AsyncSemaphore::withdraw(uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(waiters_, [id](const Waiter& w) { return w.id == id; });
}

size_t AsyncSemaphore::available() const {
  std::lock_guard lock(mutex_);
  return available_;
}

size_t AsyncSemaphore::waiting() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

AsyncSemaphore& git_io_semaphore() {
  static AsyncSemaphore semaphore(2);
  return semaphore;
}

AsyncSemaphore& hunk_load_semaphore() {
  static AsyncSemaphore semaphore(3);
  return semaphore;
}

}  // namespace qz_git
