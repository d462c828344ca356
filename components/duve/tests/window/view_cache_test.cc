#include <gtest/gtest.h>

#include "window/window_fixture.h"

namespace duve::testing {
namespace {

struct Model {
  int value = 0;
};

// A leaf view that reads `model`, counts its renders, and paints a quad with
// a click handler (so replays must keep its listener and hitbox).
struct Leaf {
  std::optional<Entity<Model>> model;
  int renders = 0;
  int clicks = 0;
  AnyElement render(Window&, Context<Leaf>& cx) {
    ++renders;
    if (model) (void)cx->read_entity(*model);
    TestBox box(sized(50, 20));
    box.background = Hsla{0, 0, 0, 1};
    auto self = cx.weak_entity();
    box.on_click = [self](Window&, App& app) {
      if (auto leaf = self.upgrade()) app.update_entity(*leaf, [](Leaf& l, Context<Leaf>&) { ++l.clicks; });
    };
    return into_any_element(std::move(box));
  }
};

// A view that holds another cached view.
struct Outer {
  Entity<Leaf> inner;
  int renders = 0;
  AnyElement render(Window&, Context<Outer>&) {
    ++renders;
    TestBox box(sized(100, 100));
    box.child(AnyView::from(inner).cached(StyleRefinement{}));
    return into_any_element(std::move(box));
  }
};

StyleRefinement fixed_size(float w, float h) {
  StyleRefinement r;
  r.size.width = px(w);
  r.size.height = px(h);
  return r;
}

struct CacheFixture : WindowFixture {
  Entity<Model> model = update([](App& app) { return app.new_entity<Model>([](Context<Model>&) { return Model{}; }); });
  Entity<Leaf> leaf = update([&](App& app) {
    return app.new_entity<Leaf>([&](Context<Leaf>&) { return Leaf{model}; });
  });
  float width = 50;
  std::optional<TextStyleRefinement> text_style;
  WindowHandle<ScriptedView> handle = open([this](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    if (text_style) root.style.text = *text_style;
    TestBox holder(full());
    holder.child(AnyView::from(leaf).cached(fixed_size(width, 20)));
    root.child(std::move(holder));
    return into_any_element(std::move(root));
  });

  int leaf_renders() {
    return update([&](App& app) { return app.read_entity(leaf).renders; });
  }
  void redraw() {
    update_window(handle, [](Window& w, App&) { w.invalidator()->dirty = true; });
    test_window(handle).request_frame();
  }
};

TEST(ViewCache, UnchangedViewRendersOnceAndReplaysWithWorkingListeners) {
  CacheFixture f;
  EXPECT_EQ(f.leaf_renders(), 1);
  for (int i = 0; i < 3; ++i) f.redraw();
  EXPECT_EQ(f.leaf_renders(), 1);
  EXPECT_EQ(f.renders(f.handle), 4);
  TestWindow& w = f.test_window(f.handle);
  EXPECT_EQ(w.last_scene().primitives<Quad>().size(), 1u);
  w.simulate_click({px(10), px(10)});
  EXPECT_EQ(f.update([&](App& app) { return app.read_entity(f.leaf).clicks; }), 1);
}

TEST(ViewCache, MissesWhenBoundsTextStyleNotificationOrRefreshChange) {
  struct Case {
    const char* name;
    std::function<void(CacheFixture&)> change;
  };
  std::vector<Case> cases = {
      {"half a pixel wider", [](CacheFixture& f) { f.width = 50.5f; }},
      {"inherited text style", [](CacheFixture& f) {
         TextStyleRefinement r;
         r.font_size = px(20);
         f.text_style = r;
       }},
      {"view notified", [](CacheFixture& f) {
         f.update([&](App& app) { app.update_entity(f.leaf, [](Leaf&, Context<Leaf>& cx) { cx.notify(); }); });
       }},
      {"window refreshed", [](CacheFixture& f) { f.update_window(f.handle, [](Window& w, App&) { w.refresh(); }); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    CacheFixture f;
    f.redraw();
    f.redraw();
    ASSERT_EQ(f.leaf_renders(), 1);
    c.change(f);
    f.redraw();
    EXPECT_EQ(f.leaf_renders(), 2);
    f.redraw();
    EXPECT_EQ(f.leaf_renders(), 2);
  }
}

TEST(ViewCache, EntitiesReadByAReplayedViewStillInvalidateTheWindow) {
  CacheFixture f;
  for (int i = 0; i < 3; ++i) f.redraw();
  f.update([&](App& app) { app.update_entity(f.model, [](Model& m, Context<Model>& cx) { ++m.value, cx.notify(); }); });
  EXPECT_TRUE(f.update_window(f.handle, [](Window& w, App&) { return w.invalidator()->dirty; }));
}

TEST(ViewCache, CachedViewInsideARenderingCachedViewRendersToo) {
  WindowFixture f;
  Entity<Leaf> leaf = f.update([](App& app) { return app.new_entity<Leaf>([](Context<Leaf>&) { return Leaf{}; }); });
  Entity<Outer> outer =
      f.update([&](App& app) { return app.new_entity<Outer>([&](Context<Outer>&) { return Outer{leaf}; }); });
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    root.child(AnyView::from(outer).cached(fixed_size(100, 100)));
    return into_any_element(std::move(root));
  });
  auto redraw = [&] {
    f.update_window(handle, [](Window& w, App&) { w.invalidator()->dirty = true; });
    f.test_window(handle).request_frame();
  };
  redraw();
  auto renders = [&] {
    return f.update([&](App& app) {
      return std::pair(app.read_entity(outer).renders, app.read_entity(leaf).renders);
    });
  };
  EXPECT_EQ(renders(), std::pair(1, 1));
  f.update([&](App& app) { app.update_entity(outer, [](Outer&, Context<Outer>& cx) { cx.notify(); }); });
  redraw();
  EXPECT_EQ(renders(), std::pair(2, 2));
  // Notifying the inner view re-renders both: the outer view lies on its path.
  f.update([&](App& app) { app.update_entity(leaf, [](Leaf&, Context<Leaf>& cx) { cx.notify(); }); });
  redraw();
  EXPECT_EQ(renders(), std::pair(3, 3));
  redraw();
  EXPECT_EQ(renders(), std::pair(3, 3));
}

TEST(ViewCache, UncachedViewRendersEveryFrame) {
  WindowFixture f;
  Entity<Leaf> leaf = f.update([](App& app) { return app.new_entity<Leaf>([](Context<Leaf>&) { return Leaf{}; }); });
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    root.child(leaf);
    return into_any_element(std::move(root));
  });
  for (int i = 0; i < 2; ++i) {
    f.update_window(handle, [](Window& w, App&) { w.refresh(); });
    f.test_window(handle).request_frame();
  }
  EXPECT_EQ(f.update([&](App& app) { return app.read_entity(leaf).renders; }), 3);
}

}  // namespace
}  // namespace duve::testing
