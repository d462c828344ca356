#include "scheduler/executor.h"

namespace scheduler {

Task<void> BackgroundExecutor::timer(Duration duration, std::source_location location) const {
  if (duration.count() <= 0) return Task<void>::ready();
  return spawn([timer = scheduler_->timer(duration)]() mutable -> Task<void> { co_await timer; }, location);
}

Scope::Guard::Guard(std::shared_ptr<State> s) : state(std::move(s)) {
  std::lock_guard lock(state->mutex);
  ++state->live;
}

Scope::Guard::~Guard() {
  if (!state) return;
  std::lock_guard lock(state->mutex);
  if (--state->live == 0) state->done.notify_all();
}

void Scope::spawn(std::move_only_function<void()> job) {
  pending_.push_back([job = std::move(job), guard = Guard(state_)]() mutable { job(); });
}

Task<void> Scope::run() {
  std::vector<Task<void>> tasks;
  for (auto& job : pending_) tasks.push_back(executor_.spawn_with_priority(priority_, std::move(job)));
  pending_.clear();
  for (auto& task : tasks) co_await task;
}

Scope::~Scope() {
  pending_.clear();
  std::unique_lock lock(state_->mutex);
  state_->done.wait(lock, [&] { return state_->live == 0; });
}

}  // namespace scheduler
