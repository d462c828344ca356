// A 100,000-item list of varying heights: scrolling by one screen (the
// frame's layout, prepaint and paint), and a splice in the middle, against
// rebuilding the whole item tree (goal: the splice at least 100x cheaper).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "duve/app.h"
#include "duve/elements/list.h"
#include "duve/test_platform.h"
#include "duve/view.h"
#include "duve/window.h"
#include "ratio.h"

namespace {

using namespace duve;

constexpr uint64_t kItems = 100000;
constexpr float kWindowHeight = 1000.0f;

float item_height(uint64_t ix) { return 16.0f + static_cast<float>((ix * 37) % 97); }

// One row: a quad of the item's height.
struct Row {
  float height;
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app) {
    Style style;
    style.size = {relative(1.0f), px(height)};
    return {window.request_layout(style, {}, app), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, Window&, App&) {
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&, std::monostate&,
             Window& window, App&) {
    window.paint_quad(fill(bounds, solid_background(Hsla{0.5f, 0.5f, 0.5f, 1})));
  }
};

struct Root {
  ListState state;
  AnyElement render(Window&, Context<Root>&) {
    List list(state, [](uint64_t ix, Window&, App&) { return into_any_element(Row{item_height(ix)}); });
    list.w(relative(1.0f)).h(relative(1.0f));
    return into_any_element(std::move(list));
  }
};

struct Bench {
  Bench() : platform(std::make_shared<TestPlatform>()), state(kItems, ListAnchor::Top, px(500)) {
    cell = App::new_app(platform);
    handle = cell->update([&](App& app) {
      WindowOptions options;
      options.window_bounds = WindowBounds::windowed({{px(0), px(0)}, {px(800), px(kWindowHeight)}});
      return app
          .open_window(options,
                       [&](Window&, App& app) {
                         return app.new_entity<Root>([&](Context<Root>&) { return Root{state}; });
                       })
          .value();
    });
    platform->window(handle.id)->keep_scenes = false;
  }

  void frame() {
    cell->update([&](App& app) {
      (void)app.update_window(handle, [](Window& window, App& app) {
        window.invalidator()->dirty = true;
        ElementArena& arena = window.draw(app);
        BorrowGuard guard(arena.flag);
        arena.arena.clear();
      });
    });
  }

  std::shared_ptr<TestPlatform> platform;
  std::shared_ptr<AppCell> cell;
  ListState state;
  WindowHandle<Root> handle;
};

void BM_ListScrollOneScreen(benchmark::State& bench_state) {
  Bench bench;
  bench.frame();
  for (auto _ : bench_state) {
    if (bench.state.logical_scroll_top().item_ix + 200 >= kItems) bench.state.jump_to({0, px(0)});
    bench.state.scroll_by(px(kWindowHeight));
    bench.frame();
  }
  bench_state.counters["rendered"] = static_cast<double>(bench.state.item_tree().summary().rendered_count);
}
BENCHMARK(BM_ListScrollOneScreen)->Unit(benchmark::kMicrosecond);

void BM_ListSpliceMiddle(benchmark::State& bench_state) {
  ListState state(kItems, ListAnchor::Top, px(0));
  state.jump_to({kItems - 10, px(4)});
  bool grow = true;
  for (auto _ : bench_state) {
    // Alternately replace 5 middle items by 10 and 10 by 5.
    if (grow) {
      state.splice(kItems / 2, kItems / 2 + 5, 10);
    } else {
      state.splice(kItems / 2, kItems / 2 + 10, 5);
    }
    grow = !grow;
  }
  benchmark::DoNotOptimize(state.item_count());
}
BENCHMARK(BM_ListSpliceMiddle)->Unit(benchmark::kMicrosecond);

void BM_ListRebuildAllItems(benchmark::State& bench_state) {
  for (auto _ : bench_state) {
    ListItemTree tree = ListItemTree::from_items(std::vector<ListItem>(kItems, ListItem::unsized()));
    benchmark::DoNotOptimize(tree.summary().count);
  }
}
BENCHMARK(BM_ListRebuildAllItems)->Unit(benchmark::kMicrosecond);

QZ_BENCH_RATIO(BM_ListSpliceMiddle, BM_ListRebuildAllItems, 0.01);

}  // namespace
