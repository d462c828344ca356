#pragma once
// The database thread and the handle through which everything else uses it.
//
// Exactly one thread ("qz-db") owns the `Database`; every statement runs
// there, one job at a time, in the order the jobs were submitted from all
// threads. A `DatabaseHandle` is cheap to copy and safe to use from any
// thread; when the last copy is dropped the thread runs what is still queued,
// closes the connection and ends.
//
// Three ways to run an operation (a callable `DbResult<R>(Database&)`):
//
//   // Blocks the calling thread (never call it on the database thread).
//   auto rows = handle.execute_labeled("history.list", [](Database& db) { return db.list_recent_queries(); });
//
//   // Returns at once; `done` runs on the database thread with the result.
//   handle.execute_with_callback("palette.write", op, [](DbResult<void> r) { ... });
//
//   // From a task: suspends the task, not the thread. The job is submitted
//   // when the task first polls the call.
//   auto op = [](Database& db) { return db.stats(); };
//   DbResult<Stats> stats = co_await handle.execute_async("settings.stats", op);
//
//   // Or with a callback of one's own; nothing is submitted before `start`.
//   DbCall<Stats> call = handle.execute_async("settings.stats", op);
//   call.start([weak](DbResult<Stats> r) { if (auto s = weak.lock()) ... });
//
// A submitted job always runs, even when whoever waits for it is gone (the
// awaiting task was dropped); its result is then dropped.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "qz_db/database.h"
#include "qz_db/error.h"
#include "scheduler/oneshot.h"
#include "util/fatal.h"

namespace qz_db {

// One queued job.
struct DbOpEnvelope {
  const char* label = "db.execute";
  std::move_only_function<void(Database&)> job;
  // `pending` right after this job was counted: 1 means nothing else waited.
  uint64_t queued_depth = 0;
  std::chrono::steady_clock::time_point enqueued_at;
};

namespace detail {

class JobQueue;
struct Sender;

DbError dropped_result_error();

// Hands a job's result to its completion callback exactly once: with the
// result, or with "DB thread dropped result" when the job is destroyed
// without having run.
template <class R>
class Completion {
 public:
  using Callback = std::move_only_function<void(DbResult<R>)>;
  explicit Completion(std::shared_ptr<Callback> done) : done_(std::move(done)) {}
  Completion(Completion&&) noexcept = default;
  Completion& operator=(Completion&&) = delete;
  ~Completion() {
    if (done_ && *done_) complete(std::unexpected(dropped_result_error()));
  }

  void complete(DbResult<R> result) {
    Callback callback = std::move(*done_);
    *done_ = nullptr;
    callback(std::move(result));
  }

 private:
  std::shared_ptr<Callback> done_;
};

// A value that one thread puts and another waits for.
template <class R>
class OneShot {
 public:
  void put(DbResult<R> value) {
    {
      std::lock_guard lock(mutex_);
      value_.emplace(std::move(value));
    }
    ready_.notify_all();
  }
  DbResult<R> take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return value_.has_value(); });
    return std::move(*value_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<DbResult<R>> value_;
};

template <class Op>
using OpResult = typename std::invoke_result_t<Op&, Database&>::value_type;

}  // namespace detail

template <class R>
class DbCall;

class DatabaseHandle {
 public:
  using Opener = std::move_only_function<DbResult<Database>()>;
  using Job = std::move_only_function<void(Database&)>;

  // Starts the thread "qz-db" and opens the database file there; blocks until
  // the open has finished and returns its error when it failed.
  static DbResult<DatabaseHandle> open(std::filesystem::path path, DatabaseOptions options = {});
  static DbResult<DatabaseHandle> open_with_thread_name(std::string thread_name, Opener opener);

  // Queues a job without waiting for it.
  DbResult<void> enqueue(const char* label, Job job) const;

  // Runs `op` on the database thread and blocks until its result is back.
  template <class Op>
  DbResult<detail::OpResult<Op>> execute_labeled(const char* label, Op op) const {
    using R = detail::OpResult<Op>;
    auto reply = std::make_shared<detail::OneShot<R>>();
    QZ_TRY(execute_with_callback(label, std::move(op), [reply](DbResult<R> result) { reply->put(std::move(result)); }));
    return reply->take();
  }

  // Queues `op`; `done` receives its result on the database thread. When the
  // job cannot be queued, `done` is not called and the error is returned.
  template <class Op>
  DbResult<void> execute_with_callback(const char* label, Op op,
                                       std::move_only_function<void(DbResult<detail::OpResult<Op>>)> done) const {
    using R = detail::OpResult<Op>;
    auto slot = std::make_shared<typename detail::Completion<R>::Callback>(std::move(done));
    Job job = [op = std::move(op), completion = detail::Completion<R>(slot)](Database& db) mutable {
      completion.complete(op(db));
    };
    auto queued = enqueue_job(label, job);
    if (!queued) *slot = nullptr;  // the caller hears of it through the return value
    return queued;
  }

  // A lazy call: submitted by its first `start` or `wait`.
  template <class Op>
  DbCall<detail::OpResult<Op>> execute_async(const char* label, Op op) const;

  // Jobs submitted and not yet taken by the database thread.
  uint64_t pending() const;

 private:
  explicit DatabaseHandle(std::shared_ptr<detail::Sender> sender) : sender_(std::move(sender)) {}
  // Moves `job` into the queue only on success.
  DbResult<void> enqueue_job(const char* label, Job& job) const;

  std::shared_ptr<detail::Sender> sender_;
};

// An operation bound to a handle, not yet submitted. Move-only; `start`,
// `wait` or awaiting it (`co_await std::move(call)`) may happen once.
template <class R>
class DbCall {
 public:
  using Callback = std::move_only_function<void(DbResult<R>)>;

  DbCall(DatabaseHandle handle, const char* label, std::move_only_function<DbResult<R>(Database&)> op)
      : handle_(std::move(handle)), label_(label), op_(std::move(op)) {}

  // Submits the job; `done` runs on the database thread with the result, or
  // on the calling thread at once when the job could not be queued.
  void start(Callback done) {
    if (!op_) util::fatal("DbCall started twice");
    auto op = std::move(op_);
    auto slot = std::make_shared<Callback>(std::move(done));
    auto forward = [slot](DbResult<R> result) { (*slot)(std::move(result)); };
    auto queued = handle_.execute_with_callback(label_, std::move(op), forward);
    if (!queued) (*slot)(std::unexpected(std::move(queued).error()));
  }

  // Submits the job and blocks until its result is back.
  DbResult<R> wait() {
    auto reply = std::make_shared<detail::OneShot<R>>();
    start([reply](DbResult<R> result) { reply->put(std::move(result)); });
    return reply->take();
  }

  // Awaits the call from a task. The job is submitted on the first poll; its
  // result travels back through a one-shot channel whose wake-up reschedules
  // the task on its own executor (the database thread never resumes it).
  // When the task is dropped meanwhile, the job still runs and the send
  // finds no receiver, so the result is dropped.
  class Awaiter {
   public:
    explicit Awaiter(DbCall call) : call_(std::move(call)) {
      auto [sender, receiver] = scheduler::oneshot<DbResult<R>>();
      sender_.emplace(std::move(sender));
      receiver_.emplace(std::move(receiver));
    }
    bool await_ready() {
      submit();
      return Reply(*receiver_).await_ready();
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
      return Reply(*receiver_).await_suspend(h);
    }
    DbResult<R> await_resume() {
      std::optional<DbResult<R>> reply = Reply(*receiver_).await_resume();
      // The callback went without a value: the job was destroyed unrun.
      if (!reply) return std::unexpected(detail::dropped_result_error());
      return std::move(*reply);
    }

   private:
    using Reply = typename scheduler::OneshotReceiver<DbResult<R>>::Awaiter;

    void submit() {
      if (!sender_) return;
      auto reply = [sender = std::move(*sender_)](DbResult<R> result) mutable { sender.send(std::move(result)); };
      sender_.reset();
      call_.start(std::move(reply));
    }

    DbCall call_;
    std::optional<scheduler::OneshotSender<DbResult<R>>> sender_;
    std::optional<scheduler::OneshotReceiver<DbResult<R>>> receiver_;
  };
  Awaiter operator co_await() && { return Awaiter(std::move(*this)); }

 private:
  DatabaseHandle handle_;
  const char* label_;
  std::move_only_function<DbResult<R>(Database&)> op_;
};

template <class Op>
DbCall<detail::OpResult<Op>> DatabaseHandle::execute_async(const char* label, Op op) const {
  return DbCall<detail::OpResult<Op>>(*this, label, std::move(op));
}

// Whether a finished job gets a "[rr-cpu] db.op" line: the switch is on and
// the job queued behind another or took 10 ms or more waiting or running.
bool should_log_db_op(bool enabled, uint64_t queued_depth, std::chrono::nanoseconds wait,
                      std::chrono::nanoseconds execution);
std::string format_db_op_line(std::string_view label, uint64_t queued_depth, std::chrono::nanoseconds wait,
                              std::chrono::nanoseconds execution);

}  // namespace qz_db
