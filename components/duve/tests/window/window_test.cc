#include <gtest/gtest.h>

#include "duve/menu_model.h"
#include "duve/app/window_tabs.h"
#include "window/window_fixture.h"

namespace duve::testing {
namespace {

WindowHandle<ScriptedView> open_default(WindowFixture& f, WindowOptions options = {}) {
  return f.update([&](App& app) {
    return app
        .open_window(std::move(options),
                     [](Window&, App& app) {
                       return app.new_entity<ScriptedView>([](Context<ScriptedView>&) {
                         return ScriptedView{[](Window&, Context<ScriptedView>&) { return into_any_element(Empty{}); }};
                       });
                     })
        .value();
  });
}

TEST(WindowBoundsDefaults, CascadeFromTheActiveWindowInsideTheVisibleArea) {
  struct Case {
    const char* name;
    Bounds<Pixels> active;
    Point<Pixels> expected;
  };
  // Visible area of the test display: (0, 30) 1920 × 1050.
  std::vector<Case> cases = {
      {"fits", {{px(100), px(100)}, {px(800), px(600)}}, {px(125), px(125)}},
      {"bottom passes", {{px(100), px(500)}, {px(800), px(600)}}, {px(100), px(30)}},
      {"right passes", {{px(1200), px(100)}, {px(800), px(600)}}, {px(0), px(100)}},
      {"both pass", {{px(1200), px(500)}, {px(800), px(600)}}, {px(0), px(30)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture f;
    WindowOptions first;
    first.window_bounds = WindowBounds::windowed(c.active);
    auto a = open_default(f, first);
    f.platform->active = a;
    auto b = open_default(f);
    EXPECT_EQ(f.test_window(b).params.bounds.origin, c.expected);
    EXPECT_EQ(f.test_window(b).params.bounds.size, c.active.size);
  }
}

TEST(WindowBoundsDefaults, FromTheDisplayOrTheFallbackWithoutAnActiveWindow) {
  WindowFixture f;
  f.platform->windows_start_active = false;
  auto a = open_default(f);
  Bounds<Pixels> display_default = f.platform->display_list[0]->default_bounds();
  EXPECT_EQ(f.test_window(a).params.bounds.origin, (display_default.origin + Point<Pixels>{px(25), px(25)}));

  f.platform->display_list.clear();
  auto b = open_default(f);
  EXPECT_EQ(f.test_window(b).params.bounds, (Bounds<Pixels>{{px(0), px(0)}, {px(1536), px(864)}}));
}

TEST(WindowBoundsDefaults, MaximizedActiveWindowOpensAMaximizedOne) {
  WindowFixture f;
  auto a = open_default(f);
  f.test_window(a).bounds = WindowBounds::maximized({{px(10), px(40)}, {px(500), px(400)}});
  f.platform->active = a;
  auto b = open_default(f);
  EXPECT_EQ(f.test_window(b).zoom_requests, 1);
  EXPECT_EQ(f.test_window(b).params.bounds.origin, (Point<Pixels>{px(35), px(65)}));
}

TEST(WindowOpening, PlatformErrorIsReturnedAndNothingIsRegistered) {
  WindowFixture f;
  f.platform->open_window_error = "no display server";
  auto result = f.update([](App& app) {
    return app.open_window({}, [](Window&, App& app) {
      return app.new_entity<ScriptedView>([](Context<ScriptedView>&) { return ScriptedView{}; });
    });
  });
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "no display server");
  EXPECT_TRUE(f.update([](App& app) { return app.windows().empty(); }));
}

TEST(WindowOpening, OptionsReachThePlatformWindow) {
  WindowFixture f;
  WindowOptions options;
  options.app_id = "velmora";
  options.window_decorations = WindowDecorations::Client;
  options.window_background = WindowBackgroundAppearance::Blurred;
  options.window_bounds = WindowBounds::fullscreen({{px(0), px(0)}, {px(300), px(200)}});
  auto handle = open_default(f, options);
  TestWindow& w = f.test_window(handle);
  EXPECT_EQ(w.app_id, "velmora");
  EXPECT_EQ(w.decorations, WindowDecorations::Client);
  EXPECT_EQ(w.current_background, WindowBackgroundAppearance::Blurred);
  EXPECT_EQ(w.fullscreen_requests, 1);
  auto windows = f.update([](App& app) { return app.windows(); });
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].id, handle.id);
  // Listed while it is being updated too.
  EXPECT_EQ(f.update_window(handle, [](Window&, App& app) { return app.windows().size(); }), 1u);
}

TEST(WindowCallbacks, ResizeAndScaleChangesRefreshAndRunBoundsObservers) {
  WindowFixture f;
  auto handle = open_default(f);
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  int observed = 0;
  Subscription sub = f.update_window(handle, [&](Window& window, App&) {
    return window.observe_window_bounds([&](Window&, App&) { return ++observed < 2; });
  });
  w.simulate_scale_factor(2.0f);
  EXPECT_EQ(f.update_window(handle, [](Window& window, App&) { return window.scale_factor(); }), 2.0f);
  EXPECT_TRUE(f.update_window(handle, [](Window& window, App&) { return window.invalidator()->dirty; }));
  w.simulate_resize({px(640), px(480)});
  w.simulate_resize({px(320), px(240)});
  EXPECT_EQ(observed, 2);
  EXPECT_EQ(f.update_window(handle, [](Window& window, App&) { return window.viewport_size(); }),
            (Size<Pixels>{px(320), px(240)}));
}

TEST(WindowCallbacks, AppearanceChangeDoesNotDirtyTheWindow) {
  WindowFixture f;
  auto handle = open_default(f);
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  w.simulate_appearance(WindowAppearance::Dark);
  EXPECT_EQ(f.update_window(handle, [](Window& window, App&) { return window.appearance(); }), WindowAppearance::Dark);
  EXPECT_FALSE(f.update_window(handle, [](Window& window, App&) { return window.invalidator()->dirty; }));
}

TEST(WindowCallbacks, CloseRunsClosedObserversAndForgetsTheWindow) {
  WindowFixture f;
  auto handle = open_default(f);
  int closed = 0;
  Subscription sub = f.update([&](App& app) { return app.on_window_closed([&](App&) { ++closed; }); });
  f.test_window(handle).simulate_close();
  EXPECT_EQ(closed, 1);
  auto missing = f.update([&](App& app) { return app.update_window(handle, [](Window&, App&) {}); });
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "window not found");
}

TEST(WindowCallbacks, UpdatesFromTasksFailSoftlyOnceTheAppIsGone) {
  auto platform = std::make_shared<TestPlatform>();
  std::optional<AsyncWindowContext> cx;
  {
    auto cell = App::new_app(platform);
    auto handle = cell->update([](App& app) {
      return app
          .open_window({}, [](Window&, App& app) {
            return app.new_entity<ScriptedView>([](Context<ScriptedView>&) {
              return ScriptedView{[](Window&, Context<ScriptedView>&) { return into_any_element(Empty{}); }};
            });
          })
          .value();
    });
    cx = cell->update([&](App& app) { return app.update_window(handle, [](Window& w, App& app) { return w.to_async(app); }).value(); });
  }
  auto result = cx->update([](Window&, App&) {});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "app was released");
}

TEST(WindowCallbacks, FailedNextFrameCallbacksArePutBack) {
  WindowFixture f;
  auto handle = open_default(f);
  TestWindow& w = f.test_window(handle);
  int ran = 0;
  f.update_window(handle, [&](Window& window, App&) { window.on_next_frame([&](Window&, App&) { ++ran; }); });
  // A frame request that arrives while the application is busy cannot run
  // them; they wait for the next one.
  f.cell->update([&](App&) { w.request_frame(); });
  EXPECT_EQ(ran, 0);
  w.request_frame();
  EXPECT_EQ(ran, 1);
}

TEST(WindowCallbacks, WindowControlHitTestAnswersTheFirstControlUnderThePointer) {
  WindowFixture f;
  auto handle = f.open([](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    TestBox control(absolute_at(0, 0, 20, 20));
    control.on_prepaint = [](Bounds<Pixels> bounds, Window& window, App&) {
      Hitbox hitbox = window.insert_hitbox(bounds, HitboxMode::Plain);
      window.insert_window_control_hitbox(3, hitbox);
    };
    root.child(std::move(control));
    return into_any_element(std::move(root));
  });
  TestWindow& w = f.test_window(handle);
  w.simulate_mouse_move({px(5), px(5)});
  EXPECT_EQ(w.simulate_window_control_hit_test(), std::optional<uint8_t>(3));
  w.simulate_mouse_move({px(50), px(50)});
  EXPECT_EQ(w.simulate_window_control_hit_test(), std::nullopt);
}

// ---- native tabs

NativeTab tab(uint32_t index) {
  WindowId id{index, 1};
  return NativeTab{id, "tab", AnyWindowHandle{id, TypeId::of<ScriptedView>()}, {}};
}

TEST(WindowTabs, GroupsFormAndNavigateWithWrapAround) {
  WindowFixture f;
  f.update([](App& app) {
    SystemWindowTabController::add_tab(app, WindowId{1, 1}, {tab(1)});
    SystemWindowTabController::add_tab(app, WindowId{2, 1}, {tab(2), tab(1)});
    // Others given in any order match the same group.
    SystemWindowTabController::add_tab(app, WindowId{3, 1}, {tab(2), tab(3), tab(1)});
    SystemWindowTabController::add_tab(app, WindowId{9, 1}, {tab(9)});
    const auto& groups = app.global<SystemWindowTabController>().tab_groups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups.begin()->second.size(), 3u);

    SystemWindowTabController::merge_all_windows(app, WindowId{9, 1});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups.at(0).front().id, (WindowId{9, 1}));
    EXPECT_EQ(groups.at(0).size(), 4u);

    SystemWindowTabController::move_tab_to_new_window(app, WindowId{2, 1});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups.rbegin()->first, 1u);
    EXPECT_EQ(SystemWindowTabController::remove_tab(app, WindowId{2, 1})->id, (WindowId{2, 1}));
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_FALSE(SystemWindowTabController::remove_tab(app, WindowId{2, 1}).has_value());
  });
}

TEST(WindowTabs, NextTabActivatesTheNeighbourWindow) {
  WindowFixture f;
  auto a = open_default(f);
  auto b = open_default(f);
  f.update([&](App& app) {
    auto tab_of = [](AnyWindowHandle h) { return NativeTab{h.id, "t", h, {}}; };
    SystemWindowTabController::add_tab(app, a.id, {tab_of(a)});
    SystemWindowTabController::add_tab(app, b.id, {tab_of(a), tab_of(b)});
  });
  f.test_window(b).simulate_tab_command("next");
  EXPECT_EQ(f.test_window(a).activate_requests, 1);
  f.test_window(a).simulate_tab_command("previous");
  EXPECT_EQ(f.test_window(b).activate_requests, 1);
}

// ---- menus and screen capture

TEST(MenuKeyContext, HoldsTheDefaultsAndTheThreeIdentifiers) {
  auto stack = menu_key_context();
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_TRUE(stack[0].contains("Workspace"));
  EXPECT_TRUE(stack[0].contains("Pane"));
  EXPECT_TRUE(stack[0].contains("Editor"));
  EXPECT_TRUE(stack[0].contains("os"));
  EXPECT_EQ(menu_key_context().data(), stack.data());
  EXPECT_TRUE(KeyBindingContextPredicate::parse("Workspace && Editor")->eval(stack));
}

TEST(ScreenCapture, AnswersUnavailableAtOnce) {
  TestPlatform platform;
  auto receiver = platform.screen_capture_sources();
  auto answer = receiver.try_recv();
  ASSERT_TRUE(answer && *answer);
  ASSERT_FALSE(answer->value().has_value());
  EXPECT_EQ(answer->value().error().message(), "duve was compiled without the screen-capture feature");
}

TEST(AppMenus, WillOpenListenersRun) {
  WindowFixture f;
  int app_menu = 0;
  int dock_menu = 0;
  Subscription a = f.update([&](App& app) { return app.on_will_open_app_menu([&](App&) { ++app_menu; }); });
  Subscription d = f.update([&](App& app) { return app.on_will_open_dock_menu([&](App&) { ++dock_menu; }); });
  f.platform->simulate_will_open_app_menu();
  f.platform->simulate_will_open_dock_menu();
  f.platform->simulate_will_open_dock_menu();
  EXPECT_EQ(app_menu, 1);
  EXPECT_EQ(dock_menu, 2);
}

}  // namespace
}  // namespace duve::testing
