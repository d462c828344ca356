#include "qz_db/handle.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <future>
#include <system_error>
#include <thread>

#include "util/log.h"

namespace qz_db {
namespace detail {

DbError dropped_result_error() { return DbError::io(IoErrorKind::BrokenPipe, "DB thread dropped result"); }

// An unbounded multi-producer queue with the database thread as its only
// consumer. It knows whether any handle is left and whether the consumer
// still runs.
class JobQueue {
 public:
  std::atomic<uint64_t> pending{0};

  // false (and `envelope` left untouched) once the consumer has ended.
  bool push(DbOpEnvelope& envelope) {
    {
      std::lock_guard lock(mutex_);
      if (!consumer_alive_) return false;
      jobs_.push_back(std::move(envelope));
    }
    ready_.notify_one();
    return true;
  }

  // The next job; nothing when the queue is empty and no handle is left.
  std::optional<DbOpEnvelope> pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !jobs_.empty() || !senders_alive_; });
    if (jobs_.empty()) {
      consumer_alive_ = false;
      return std::nullopt;
    }
    DbOpEnvelope next = std::move(jobs_.front());
    jobs_.pop_front();
    return next;
  }

  void close_sending() {
    {
      std::lock_guard lock(mutex_);
      senders_alive_ = false;
    }
    ready_.notify_one();
  }

  void close_receiving() {
    std::deque<DbOpEnvelope> dropped;
    {
      std::lock_guard lock(mutex_);
      consumer_alive_ = false;
      dropped.swap(jobs_);
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<DbOpEnvelope> jobs_;
  bool senders_alive_ = true;
  bool consumer_alive_ = true;
};

// Shared by every copy of one handle; its end tells the thread to drain.
struct Sender {
  explicit Sender(std::shared_ptr<JobQueue> queue) : queue(std::move(queue)) {}
  ~Sender() { queue->close_sending(); }
  std::shared_ptr<JobQueue> queue;
};

}  // namespace detail

namespace {

double as_ms(std::chrono::nanoseconds d) { return static_cast<double>(d.count()) / 1'000'000.0; }

bool db_operation_logging_enabled() {
  static const bool enabled = std::getenv("QZ_DB_QUEUE_LOG") != nullptr;
  return enabled;
}

void run_jobs(detail::JobQueue& queue, Database& db) {
  while (auto envelope = queue.pop()) {
    queue.pending.fetch_sub(1, std::memory_order_relaxed);
    auto taken = std::chrono::steady_clock::now();
    auto wait = std::max(std::chrono::nanoseconds(0), taken - envelope->enqueued_at);
    auto started = std::chrono::steady_clock::now();
    envelope->job(db);
    envelope->job = nullptr;
    auto execution = std::chrono::steady_clock::now() - started;
    if (should_log_db_op(db_operation_logging_enabled(), envelope->queued_depth, wait, execution)) {
      QZ_INFO("{}", format_db_op_line(envelope->label, envelope->queued_depth, wait, execution));
    }
  }
}

}  // namespace

bool should_log_db_op(bool enabled, uint64_t queued_depth, std::chrono::nanoseconds wait,
                      std::chrono::nanoseconds execution) {
  constexpr std::chrono::nanoseconds kSlow = std::chrono::milliseconds(10);
  return enabled && (queued_depth >= 2 || wait >= kSlow || execution >= kSlow);
}

std::string format_db_op_line(std::string_view label, uint64_t queued_depth, std::chrono::nanoseconds wait,
                              std::chrono::nanoseconds execution) {
  return fmt::format("[rr-cpu] db.op label={} queued_depth={} wait_ms={:.2f} execution_ms={:.2f}", label,
                     queued_depth, as_ms(wait), as_ms(execution));
}

DbResult<DatabaseHandle> DatabaseHandle::open(std::filesystem::path path, DatabaseOptions options) {
  return open_with_thread_name("qz-db", [path = std::move(path), options = std::move(options)]() {
    return Database::open(path, options);
  });
}

DbResult<DatabaseHandle> DatabaseHandle::open_with_thread_name(std::string thread_name, Opener opener) {
  auto queue = std::make_shared<detail::JobQueue>();
  std::promise<DbResult<void>> report;
  std::future<DbResult<void>> reported = report.get_future();

  auto body = [queue, name = thread_name, opener = std::move(opener), report = std::move(report)]() mutable {
    // The kernel keeps at most 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    auto db = opener();
    if (!db) {
      queue->close_receiving();
      report.set_value(std::unexpected(std::move(db).error()));
      return;
    }
    report.set_value({});
    run_jobs(*queue, *db);
    queue->close_receiving();
  };

  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    return db_fail(DbError::io(IoErrorKind::Other, fmt::format("failed to start {}: {}", thread_name, e.what())));
  }

  DbResult<void> outcome = std::unexpected(DbError::io(IoErrorKind::BrokenPipe, "DB thread exited before init"));
  try {
    outcome = reported.get();
  } catch (const std::future_error&) {
  }
  QZ_TRY(std::move(outcome));
  return DatabaseHandle(std::make_shared<detail::Sender>(queue));
}

DbResult<void> DatabaseHandle::enqueue(const char* label, Job job) const { return enqueue_job(label, job); }

DbResult<void> DatabaseHandle::enqueue_job(const char* label, Job& job) const {
  detail::JobQueue& queue = *sender_->queue;
  DbOpEnvelope envelope{
      .label = label,
      .job = std::move(job),
      .queued_depth = queue.pending.fetch_add(1, std::memory_order_relaxed) + 1,
      .enqueued_at = std::chrono::steady_clock::now(),
  };
  if (!queue.push(envelope)) {
    queue.pending.fetch_sub(1, std::memory_order_relaxed);
    job = std::move(envelope.job);
    return db_fail(DbError::io(IoErrorKind::BrokenPipe, "DB thread has shut down"));
  }
  return {};
}

uint64_t DatabaseHandle::pending() const { return sender_->queue->pending.load(std::memory_order_relaxed); }

}  // namespace qz_db
