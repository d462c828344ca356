#include "duve/app/entity_map.h"

#include <gtest/gtest.h>

#include <thread>

#include "app_fixture.h"

namespace duve {
namespace {

using testing::AppFixture;

struct Counter {
  int value = 0;
  int* destroyed = nullptr;
  Counter() = default;
  Counter(int v, int* d) : value(v), destroyed(d) {}
  Counter(Counter&& o) noexcept : value(o.value), destroyed(std::exchange(o.destroyed, nullptr)) {}
  ~Counter() {
    if (destroyed) ++*destroyed;
  }
};

TEST(EntityId, DisplaysAsVersionTimesTwoToThe32PlusIndex) {
  EXPECT_EQ(fmt::format("{}", EntityId{3, 1}), "4294967299");
}

TEST(Entity, ValueLivesUntilTheFlushAfterTheLastHandle) {
  AppFixture f;
  int destroyed = 0;
  std::vector<std::string> order;
  std::optional<Entity<Counter>> counter = f.update([&](App& app) {
    return app.new_entity<Counter>([&](Context<Counter>&) { return Counter(1, &destroyed); });
  });
  f.update([&](App& app) {
    auto weak = counter->downgrade();
    app.observe_release(*counter, [&](Counter& c, App&) { order.push_back("released " + std::to_string(c.value)); })
        .detach();
    app.update_entity(*counter, [](Counter& c, Context<Counter>&) { c.value = 7; });
    EXPECT_EQ(app.read_entity(*counter).value, 7);
    counter.reset();
    EXPECT_FALSE(weak.upgrade()) << "a handle with count zero never upgrades";
    EXPECT_EQ(destroyed, 0) << "the value stays until the flush";
  });
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(order, std::vector<std::string>{"released 7"});
}

TEST(Entity, ReleasedSlotIsReusedWithANewVersion) {
  AppFixture f;
  f.update([&](App& app) {
    std::optional<WeakEntity<Counter>> old;
    EntityId first;
    {
      auto a = app.new_entity<Counter>([](Context<Counter>&) { return Counter(); });
      first = a.entity_id();
      old = a.downgrade();
    }
    app.flush_effects();
    auto b = app.new_entity<Counter>([](Context<Counter>&) { return Counter(); });
    EXPECT_EQ(b.entity_id().index, first.index);
    EXPECT_EQ(first.version, 1u);
    EXPECT_EQ(b.entity_id().version, 3u);
    EXPECT_FALSE(old->upgrade());
  });
}

TEST(EntityDeathTest, UpdatingOrReadingInsideItsOwnUpdate) {
  AppFixture f;
  auto counter = f.update([](App& app) { return app.new_entity<Counter>([](Context<Counter>&) { return Counter(); }); });
  EXPECT_DEATH(f.update([&](App& app) {
    app.update_entity(counter, [&](Counter&, Context<Counter>& cx) {
      cx->update_entity(counter, [](Counter&, Context<Counter>&) {});
    });
  }),
               "cannot update duve::\\(anonymous namespace\\)::Counter while it is already being updated");
  EXPECT_DEATH(f.update([&](App& app) {
    app.update_entity(counter, [&](Counter&, Context<Counter>& cx) { (void)cx->read_entity(counter); });
  }),
               "cannot read duve::\\(anonymous namespace\\)::Counter while it is already being updated");
}

TEST(Entity, HandlesOutliveTheApplicationHarmlessly) {
  std::optional<Entity<Counter>> kept;
  {
    AppFixture f;
    kept = f.update([](App& app) { return app.new_entity<Counter>([](Context<Counter>&) { return Counter(); }); });
  }
  Entity<Counter> copy = *kept;
  EXPECT_FALSE(copy.downgrade().upgrade());
}

TEST(Entity, HandlesCountAcrossThreads) {
  AppFixture f;
  auto counter = f.update([](App& app) { return app.new_entity<Counter>([](Context<Counter>&) { return Counter(); }); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([counter] {
      for (int i = 0; i < 2000; ++i) {
        Entity<Counter> copy = counter;
        auto weak = copy.downgrade();
        EXPECT_TRUE(weak.upgrade());
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(f.cell->borrow([](App& app) { return app.entity_map().counts()->live_count(); }), 1u);
}

}  // namespace
}  // namespace duve
