// The git runtime's host over the UI framework: the background executor for
// sweeps, its timer for debounces, and a main-thread task of the runtime
// entity that runs what background work hands back, inside entity updates.

#include "git/runtime_entity.h"

#include "scheduler/channel.h"
#include "scheduler/oneshot.h"
#include "util/fatal.h"

namespace qz_git {

namespace {

using MainJob = std::function<void()>;

// Queues `event` for the subscribers of entity `id`, as its context's `emit`
// would; the result holders announce from their own callbacks.
template <class Event>
void emit_from(duve::App& app, duve::EntityId id, Event event) {
  app.push_effect(duve::Effect{
      duve::Effect::Emit{id, duve::TypeId::of<Event>(), std::make_unique<duve::Boxed<Event>>(std::move(event))}});
}

class FrameworkHost final : public GitRuntimeHost {
 public:
  FrameworkHost(duve::App& app, duve::EntityId runtime, duve::WeakEntity<GitSummaryService> summary,
                duve::WeakEntity<GitDetailService> detail, scheduler::Sender<MainJob> main_jobs)
      : app_(app),
        background_(app.background_executor()),
        runtime_(runtime),
        summary_(std::move(summary)),
        detail_(std::move(detail)),
        main_jobs_(std::move(main_jobs)) {}

  // Any thread.
  void spawn_background(std::function<void()> work) override { background_.spawn(std::move(work)).detach(); }
  void post_to_main(std::function<void()> fn) override { main_jobs_.send_now(std::move(fn)); }
  void start_timer(std::chrono::milliseconds delay, std::function<void()> fn) override {
    auto wait = [timer = background_.timer(delay), jobs = main_jobs_.clone(), fn = std::move(fn)]() mutable
        -> scheduler::Task<void> {
      co_await timer;
      jobs.send_now(std::move(fn));
    };
    background_.spawn(std::move(wait)).detach();
  }
  std::chrono::steady_clock::time_point now() const override { return background_.now(); }

  // Main thread, from the runtime's own calls: the runtime entity (and so
  // the application) is alive then.
  void notify_runtime() override { app_.notify(runtime_); }
  const GitSummaryService& summary_service() const override { return app_.read_entity(upgrade(summary_)); }
  const GitDetailService& detail_service() const override { return app_.read_entity(upgrade(detail_)); }
  void update_summary_service(const std::function<void(GitSummaryService&)>& change) override {
    app_.update_entity(upgrade(summary_), [&](GitSummaryService& s, duve::Context<GitSummaryService>&) { change(s); });
  }
  void update_detail_service(const std::function<void(GitDetailService&)>& change) override {
    app_.update_entity(upgrade(detail_), [&](GitDetailService& s, duve::Context<GitDetailService>&) { change(s); });
  }

 private:
  // The runtime entity holds both result holders strongly.
  template <class T>
  static duve::Entity<T> upgrade(const duve::WeakEntity<T>& weak) {
    auto strong = weak.upgrade();
    if (!strong) util::fatal("git runtime used after its result holders were released");
    return *strong;
  }

  duve::App& app_;
  scheduler::BackgroundExecutor background_;
  duve::EntityId runtime_;
  duve::WeakEntity<GitSummaryService> summary_;
  duve::WeakEntity<GitDetailService> detail_;
  scheduler::Sender<MainJob> main_jobs_;
};

// One job at a time, each inside an update of the runtime entity so that
// what it changes is announced when the update ends. Ends with the entity.
scheduler::Task<void> run_main_jobs(scheduler::Receiver<MainJob> jobs, duve::WeakEntity<GitRuntimeModel> self,
                                    duve::AsyncApp cx) {
  for (;;) {
    std::optional<MainJob> job = co_await jobs.recv();
    if (!job) co_return;
    auto run = [&job](GitRuntimeModel&, duve::Context<GitRuntimeModel>&) { (*job)(); };
    if (!cx.update_entity(self, run)) co_return;
  }
}

scheduler::Task<HunkResult> await_hunks(std::shared_ptr<GitRuntime::HunkRequest> request,
                                        scheduler::OneshotReceiver<HunkResult> reply) {
  std::optional<HunkResult> result = co_await reply;
  request.reset();
  if (!result) co_return util::fail("hunk load cancelled: the git runtime was released");
  co_return std::move(*result);
}

}  // namespace

scheduler::Task<HunkResult> GitRuntimeModel::request_hunks(qz_git_types::HunkRequestKey key) {
  auto [sender, receiver] = scheduler::oneshot<HunkResult>();
  auto reply = std::make_shared<scheduler::OneshotSender<HunkResult>>(std::move(sender));
  auto request = runtime_->request_hunks_for_path(std::move(key), [reply](HunkResult result) { reply->send(std::move(result)); });
  return await_hunks(std::move(request), std::move(receiver));
}

duve::Entity<GitRuntimeModel> new_git_runtime(duve::App& app, std::filesystem::path repo_path, GitRuntimeWork work) {
  auto summary = app.new_entity<GitSummaryService>([](duve::Context<GitSummaryService>& cx) {
    duve::App* app = &cx.app();
    duve::EntityId id = cx.entity_id();
    return GitSummaryService([app, id] { app->notify(id); },
                             [app, id](const GitSummaryEvent& event) { emit_from(*app, id, event); });
  });
  auto detail = app.new_entity<GitDetailService>([](duve::Context<GitDetailService>& cx) {
    duve::App* app = &cx.app();
    duve::EntityId id = cx.entity_id();
    return GitDetailService([app, id] { app->notify(id); }, [app, id] { emit_from(*app, id, GitDetailChanged{}); });
  });
  return app.new_entity<GitRuntimeModel>([&](duve::Context<GitRuntimeModel>& cx) {
    auto [sender, receiver] = scheduler::unbounded<MainJob>();
    auto host = std::make_shared<FrameworkHost>(cx.app(), cx.entity_id(), summary.downgrade(), detail.downgrade(),
                                                std::move(sender));
    GitRuntimeModel model(summary, detail);
    model.runtime_ = std::make_unique<GitRuntime>(std::move(repo_path), std::move(host), std::move(work));
    model.main_jobs_ = cx.spawn([jobs = std::move(receiver)](duve::WeakEntity<GitRuntimeModel> self,
                                                              duve::AsyncApp async) mutable {
      return run_main_jobs(std::move(jobs), std::move(self), std::move(async));
    });
    return model;
  });
}

}  // namespace qz_git
