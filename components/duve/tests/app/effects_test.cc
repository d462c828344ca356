#include <gtest/gtest.h>

#include "app_fixture.h"

namespace duve {
namespace {

using testing::AppFixture;

struct Model {
  int n = 0;
};
struct Ping {
  int value;
};
struct Pong {};

Entity<Model> make_model(App& app) {
  return app.new_entity<Model>([](Context<Model>&) { return Model{}; });
}

TEST(Effects, NotificationsCoalescePerFlush) {
  AppFixture f;
  int calls = 0;
  auto model = f.update([](App& app) { return make_model(app); });
  auto sub = f.update([&](App& app) { return app.observe(model, [&](Entity<Model>, App&) { return ++calls, true; }); });
  f.update([&](App& app) {
    app.notify(model.entity_id());
    app.notify(model.entity_id());
  });
  EXPECT_EQ(calls, 1);
  f.update([&](App& app) { app.notify(model.entity_id()); });
  EXPECT_EQ(calls, 2);
}

TEST(Effects, ObserverOnlySeesNotificationsQueuedAfterItsRegistration) {
  AppFixture f;
  int calls = 0;
  auto model = f.update([](App& app) { return make_model(app); });
  Subscription sub;
  f.update([&](App& app) {
    app.notify(model.entity_id());
    sub = app.observe(model, [&](Entity<Model>, App&) { return ++calls, true; });
  });
  EXPECT_EQ(calls, 0);
  f.update([&](App& app) {
    sub = app.observe(model, [&](Entity<Model>, App&) { return ++calls, true; });
    app.notify(model.entity_id());
  });
  EXPECT_EQ(calls, 1);
}

TEST(Effects, NotifyDuringTheFlushRunsAgainInTheSameFlush) {
  AppFixture f;
  int calls = 0;
  auto model = f.update([](App& app) { return make_model(app); });
  auto sub = f.update([&](App& app) {
    return app.observe(model, [&](Entity<Model> m, App& app) {
      if (++calls == 1) app.notify(m.entity_id());
      return true;
    });
  });
  f.update([&](App& app) { app.notify(model.entity_id()); });
  EXPECT_EQ(calls, 2);
}

TEST(Effects, EntityDroppedInAnObserverIsReleasedBeforeTheNextEffect) {
  AppFixture f;
  std::vector<std::string> order;
  auto model = f.update([](App& app) { return make_model(app); });
  std::optional<Entity<Model>> doomed = f.update([](App& app) { return make_model(app); });
  f.update([&](App& app) {
    app.observe_release(*doomed, [&](Model&, App&) { order.push_back("released"); }).detach();
  });
  auto sub = f.update([&](App& app) {
    return app.observe(model, [&](Entity<Model>, App&) {
      order.push_back("observer");
      doomed.reset();
      return true;
    });
  });
  f.update([&](App& app) {
    app.notify(model.entity_id());
    app.defer([&](App&) { order.push_back("deferred"); });
  });
  EXPECT_EQ(order, (std::vector<std::string>{"observer", "released", "deferred"}));
}

TEST(Effects, EventsReachListenersOfTheirTypeAfterTheOutermostUpdate) {
  AppFixture f;
  std::vector<int> pings;
  int pongs = 0;
  auto emitter = f.update([](App& app) { return make_model(app); });
  auto s1 = f.update([&](App& app) {
    return app.subscribe<Ping>(emitter, [&](Entity<Model>, const Ping& p, App&) { return pings.push_back(p.value), true; });
  });
  auto s2 = f.update([&](App& app) {
    return app.subscribe<Pong>(emitter, [&](Entity<Model>, const Pong&, App&) { return ++pongs, true; });
  });
  f.update([&](App& app) {
    app.update_entity(emitter, [&](Model&, Context<Model>& cx) {
      cx.emit(Ping{1});
      cx.emit(Ping{1});
      cx.emit(Ping{2});
      EXPECT_TRUE(pings.empty()) << "nothing is delivered inside the update";
    });
    EXPECT_TRUE(pings.empty());
  });
  EXPECT_EQ(pings, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(pongs, 0);
}

TEST(Effects, EntityToEntitySubscriptionEndsWithTheSubscriber) {
  AppFixture f;
  int handled = 0;
  auto emitter = f.update([](App& app) { return make_model(app); });
  std::optional<Entity<Model>> listener = f.update([&](App& app) {
    return app.new_entity<Model>([&](Context<Model>& cx) {
      cx.subscribe<Ping>(emitter, [&](Model& self, Entity<Model>, const Ping& p, Context<Model>&) {
          self.n += p.value;
          ++handled;
        }).detach();
      return Model{};
    });
  });
  auto emit = [&] {
    f.update([&](App& app) { app.update_entity(emitter, [](Model&, Context<Model>& cx) { cx.emit(Ping{5}); }); });
  };
  emit();
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(f.update([&](App& app) { return app.read_entity(*listener).n; }), 5);
  listener.reset();
  f.update([](App&) {});
  emit();
  EXPECT_EQ(handled, 1);
}

TEST(Effects, NewEntityObserversSeeEveryNewEntityOfTheirType) {
  AppFixture f;
  int seen = 0;
  auto sub = f.update([&](App& app) { return app.observe_new<Model>([&](Entity<Model>, App&) { ++seen; }); });
  f.update([](App& app) {
    auto a = make_model(app);
    auto b = make_model(app);
  });
  EXPECT_EQ(seen, 2);
}

struct Settings {
  int theme = 0;
};

TEST(Globals, MutationsNotifyObserversOncePerFlush) {
  AppFixture f;
  int calls = 0;
  f.update([](App& app) { app.set_global(Settings{}); });
  auto sub = f.update([&](App& app) { return app.observe_global<Settings>([&](App&) { ++calls; }); });
  f.update([](App& app) {
    app.global_mut<Settings>().theme = 1;
    app.global_mut<Settings>().theme = 2;
  });
  EXPECT_EQ(calls, 1);
  f.update([](App& app) { EXPECT_EQ(app.global<Settings>().theme, 2); });
  EXPECT_EQ(calls, 1) << "reading does not notify";
  f.update([](App& app) { app.update_global<Settings>([](Settings& s, App&) { s.theme = 3; }); });
  EXPECT_EQ(calls, 2);
  f.update([](App& app) { EXPECT_EQ(app.default_global<Settings>().theme, 3); });
  EXPECT_EQ(calls, 3);
}

TEST(GlobalsDeathTest, MissingAndLeasedGlobals) {
  AppFixture f;
  EXPECT_DEATH(f.update([](App& app) { (void)app.global<Settings>(); }),
               "no state of type duve::\\(anonymous namespace\\)::Settings exists");
  EXPECT_DEATH(f.update([](App& app) { app.update_global<Settings>([](Settings&, App&) {}); }),
               "no global registered of type duve::\\(anonymous namespace\\)::Settings");
  f.update([](App& app) { app.set_global(Settings{}); });
  EXPECT_DEATH(f.update([](App& app) {
    app.update_global<Settings>([](Settings&, App& app) { app.set_global(Settings{9}); });
  }),
               "cannot set global duve::\\(anonymous namespace\\)::Settings while it is being updated");
}

TEST(AsyncApp, ReportsAReleasedApplication) {
  std::optional<AsyncApp> async;
  {
    AppFixture f;
    async = f.update([](App& app) { return app.to_async(); });
    EXPECT_TRUE(async->update([](App&) {}));
  }
  auto r = async->update([](App&) { return 1; });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "app was released");
}

TEST(Context, SpawnedTaskUpdatesItsEntityWhileItLives) {
  AppFixture f;
  auto model = f.update([](App& app) { return make_model(app); });
  auto task = f.update([&](App& app) {
    return app.update_entity(model, [](Model&, Context<Model>& cx) {
      return cx.spawn([](WeakEntity<Model> self, AsyncApp cx) -> scheduler::Task<bool> {
        co_await cx.background_executor().timer(std::chrono::milliseconds(5));
        auto updated = cx.update_entity(self, [](Model& m, Context<Model>&) { m.n = 42; });
        co_return updated.has_value();
      });
    });
  });
  f.platform->advance_clock(std::chrono::milliseconds(5));
  ASSERT_TRUE(task.is_finished());
  EXPECT_EQ(f.update([&](App& app) { return app.read_entity(model).n; }), 42);
}

TEST(Lifecycle, ShutdownWaitsForQuitObserversAtMostAMoment) {
  AppFixture f;
  bool quick_ran = false;
  auto quick = f.update([&](App& app) {
    return app.on_app_quit([&](App&) -> scheduler::Task<void> {
      quick_ran = true;
      co_return;
    });
  });
  auto start = f.platform->test_dispatcher()->now();
  f.platform->simulate_quit();
  EXPECT_TRUE(quick_ran);
  EXPECT_EQ(f.platform->test_dispatcher()->now(), start) << "nothing to wait for";

  auto slow = f.update([&](App& app) {
    return app.on_app_quit([bg = app.background_executor()](App&) -> scheduler::Task<void> {
      co_await bg.timer(std::chrono::seconds(10));
    });
  });
  f.platform->simulate_quit();
  EXPECT_EQ(f.platform->test_dispatcher()->now() - start, std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace duve
