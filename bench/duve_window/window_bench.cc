// Drawing a window of 10,000 small elements (quads, half of them with a
// four-glyph text run) from scratch, and again when every view is cached and
// unchanged: replaying the previous frame must be far cheaper than drawing
// it (goal: at least 10x). Plus the smallest change cycle: update an entity,
// notify it, flush to its one observer.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "duve/app.h"
#include "duve/test_platform.h"
#include "duve/view.h"
#include "duve/window.h"
#include "ratio.h"

namespace {

using namespace duve;

constexpr int kViews = 100;
constexpr int kCellsPerView = 100;

// A leaf: an 8 × 8 quad and, on every other cell, four glyphs.
struct Cell {
  int index;
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app) {
    Style style;
    style.size = {px(8), px(8)};
    return {window.request_layout(style, {}, app), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, Window&, App&) {
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&, std::monostate&,
             Window& window, App&) {
    window.paint_quad(fill(bounds, solid_background(Hsla{0.5f, 0.5f, 0.5f, 1})));
    if (index % 2 != 0) return;
    for (uint32_t g = 0; g < 4; ++g) {
      (void)window.paint_glyph({bounds.origin.x + px(2.0f * static_cast<float>(g)), bounds.origin.y + px(6)}, FontId{1},
                               GlyphId{g}, px(4), Hsla{0, 0, 0, 1});
    }
  }
};

// A flex-wrapped row of children.
struct Row : ParentElement<Row> {
  std::vector<AnyElement> children_;
  void extend(std::span<AnyElement> items) {
    for (auto& item : items) children_.push_back(std::move(item));
  }
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app) {
    std::vector<LayoutId> ids;
    ids.reserve(children_.size());
    for (auto& child : children_) ids.push_back(child.request_layout(window, app));
    Style style;
    style.display = Display::Flex;
    style.flex_wrap = FlexWrap::Wrap;
    style.size.width = relative(1.0f);
    return {window.request_layout(style, ids, app), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, Window& window,
                          App& app) {
    for (auto& child : children_) (void)child.prepaint(window, app);
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window& window,
             App& app) {
    for (auto& child : children_) child.paint(window, app);
  }
};

struct Block {
  AnyElement render(Window&, Context<Block>&) {
    Row row;
    for (int i = 0; i < kCellsPerView; ++i) row.child(Cell{i});
    return into_any_element(std::move(row));
  }
};

struct Root {
  std::vector<Entity<Block>> blocks;
  bool cached = false;
  AnyElement render(Window&, Context<Root>&) {
    Row row;
    for (auto& block : blocks) {
      if (cached) {
        StyleRefinement style;
        style.size.width = px(200);
        style.size.height = px(40);
        row.child(AnyView::from(block).cached(style));
      } else {
        row.child(block);
      }
    }
    return into_any_element(std::move(row));
  }
};

struct Bench {
  explicit Bench(bool cached) : platform(std::make_shared<TestPlatform>()) {
    cell = App::new_app(platform);
    handle = cell->update([&](App& app) {
      WindowOptions options;
      options.window_bounds = WindowBounds::windowed({{px(0), px(0)}, {px(2000), px(1200)}});
      return app
          .open_window(options,
                       [&](Window&, App& app) {
                         return app.new_entity<Root>([&](Context<Root>& cx) {
                           Root root{{}, cached};
                           for (int i = 0; i < kViews; ++i) {
                             root.blocks.push_back(cx.new_entity<Block>([](Context<Block>&) { return Block{}; }));
                           }
                           return root;
                         });
                       })
          .value();
    });
    platform->window(handle.id)->keep_scenes = false;
  }

  // One frame: the window dirty (as after an unrelated change), drawn.
  size_t frame() {
    return cell->update([&](App& app) {
      return app
          .update_window(handle,
                         [](Window& window, App& app) {
                           window.invalidator()->dirty = true;
                           ElementArena& arena = window.draw(app);
                           BorrowGuard guard(arena.flag);
                           arena.arena.clear();
                           return window.rendered_frame().scene.paint_operation_count();
                         })
          .value();
    });
  }

  std::shared_ptr<TestPlatform> platform;
  std::shared_ptr<AppCell> cell;
  WindowHandle<Root> handle;
};

void BM_DrawWindow10k(benchmark::State& state) {
  Bench bench(false);
  size_t primitives = 0;
  for (auto _ : state) primitives = bench.frame();
  state.counters["primitives"] = static_cast<double>(primitives);
}
BENCHMARK(BM_DrawWindow10k)->Unit(benchmark::kMillisecond);

void BM_DrawWindow10kCached(benchmark::State& state) {
  Bench bench(true);
  size_t primitives = bench.frame();
  for (auto _ : state) primitives = bench.frame();
  state.counters["primitives"] = static_cast<double>(primitives);
}
BENCHMARK(BM_DrawWindow10kCached)->Unit(benchmark::kMillisecond);

QZ_BENCH_RATIO(BM_DrawWindow10kCached, BM_DrawWindow10k, 0.1);

struct Model {
  int value = 0;
};

void BM_UpdateNotifyFlush(benchmark::State& state) {
  auto platform = std::make_shared<TestPlatform>();
  auto cell = App::new_app(platform);
  Entity<Model> model =
      cell->update([](App& app) { return app.new_entity<Model>([](Context<Model>&) { return Model{}; }); });
  int observed = 0;
  Subscription sub = cell->update([&](App& app) {
    return app.observe(model, [&](Entity<Model>, App&) { return ++observed, true; });
  });
  for (auto _ : state) {
    cell->update([&](App& app) {
      app.update_entity(model, [](Model& m, Context<Model>& cx) {
        ++m.value;
        cx.notify();
      });
    });
  }
  benchmark::DoNotOptimize(observed);
}
BENCHMARK(BM_UpdateNotifyFlush);

}  // namespace
