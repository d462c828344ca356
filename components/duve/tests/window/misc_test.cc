// Tab stops, render diagnostics, the element input handler and window tasks.

#include <gtest/gtest.h>

#include "duve/input.h"
#include "duve/perf_debug.h"
#include "window/window_fixture.h"

namespace duve::testing {
namespace {

// ---- tab stops

TEST(TabStops, OrderedByIndexWithinGroupsThenPaintOrder) {
  auto map = std::make_shared<FocusMap>();
  auto handle = [&](int64_t index) {
    FocusHandle h(map->allocate(), map);
    h.set_tab_index(index);
    return h;
  };
  FocusHandle a = handle(0), b = handle(0), before = handle(-1), after = handle(1);
  FocusHandle two = handle(2), six = handle(6), grouped_high = handle(3), grouped_low = handle(1);
  TabStopMap stops;
  stops.insert(a);
  stops.insert(b);
  stops.insert(before);
  stops.insert(after);
  stops.insert(two);
  stops.insert(six);
  stops.begin_group(5);
  stops.insert(grouped_high);
  stops.insert(grouped_low);
  stops.end_group();
  std::vector<FocusId> expected{before.id(), a.id(), b.id(), after.id(), two.id(),
                                grouped_low.id(), grouped_high.id(), six.id()};
  EXPECT_EQ(stops.focus_order(), expected);

  // Replaying the history into a new map gives the same order.
  TabStopMap replayed;
  replayed.replay(stops.history());
  EXPECT_EQ(replayed.focus_order(), expected);

  // The same handle twice: two nodes, the later one in the by-id map.
  TabStopMap twice;
  twice.insert(a);
  twice.insert(a);
  EXPECT_EQ(twice.order().size(), 2u);
  EXPECT_EQ(twice.node(a.id())->insertion_index, 1u);
}

TEST(FocusHandles, ClonesCarryTheCurrentTabIndexAndCountsAreShared) {
  auto map = std::make_shared<FocusMap>();
  FocusHandle h(map->allocate(), map);
  h.set_tab_index(4).set_tab_stop(true);
  FocusHandle copy = h;
  EXPECT_EQ(copy.tab_index(), 4);
  EXPECT_TRUE(copy.tab_stop());
  FocusId id = h.id();
  {
    FocusHandle moved = std::move(copy);
    (void)moved;
  }
  EXPECT_TRUE(FocusHandle::for_id(id, map).has_value());
  std::optional<FocusHandle> last = std::move(h);
  last.reset();
  EXPECT_FALSE(FocusHandle::for_id(id, map).has_value());
  EXPECT_EQ(map->dropped(), (std::vector<FocusId>{id}));
}

// ---- render diagnostics

TEST(PerfDebug, SwitchesParseAsDocumented) {
  using perf_debug::env_toggle_enabled;
  EXPECT_FALSE(env_toggle_enabled(std::nullopt));
  EXPECT_FALSE(env_toggle_enabled("  OFF "));
  EXPECT_FALSE(env_toggle_enabled("0"));
  EXPECT_FALSE(env_toggle_enabled(""));
  EXPECT_TRUE(env_toggle_enabled("on"));
  EXPECT_TRUE(env_toggle_enabled("1"));
  EXPECT_TRUE(env_toggle_enabled("yes"));
  for (const char* bad : {"0", "-3", "abc"}) EXPECT_EQ(perf_debug::parse_capped_count(bad), 8u) << bad;
  EXPECT_EQ(perf_debug::parse_capped_count("+12"), 12u);
  EXPECT_EQ(perf_debug::parse_capped_count("500"), 50u);
  EXPECT_EQ(perf_debug::parse_millis("0", 2000), 2000u);
  EXPECT_EQ(perf_debug::parse_millis("1500", 2000), 1500u);
  EXPECT_EQ(perf_debug::parse_millis("+", 2000), 2000u);
}

TEST(PerfDebug, ReportRanksAndMergesCallSites) {
  perf_debug::Settings settings;
  settings.enabled = true;
  settings.window = std::chrono::milliseconds(1000);
  settings.callsites = true;
  perf_debug::Recorder recorder(settings);
  recorder.register_type(EntityId{1, 1}, "app::Sidebar");
  recorder.register_type(EntityId{2, 1}, "app::Sidebar");
  auto t0 = std::chrono::steady_clock::time_point{};
  EXPECT_FALSE(recorder.notify(EntityId{2, 1}, "a.cc", 10, t0));
  EXPECT_FALSE(recorder.notify(EntityId{1, 1}, "a.cc", 10, t0));
  EXPECT_FALSE(recorder.paint(EntityId{3, 1}, t0));
  auto report = recorder.notify(EntityId{2, 1}, "a.cc", 10, t0 + std::chrono::milliseconds(1000));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->notify_total, 3u);
  ASSERT_EQ(report->notify_rows.size(), 2u);
  EXPECT_EQ(report->notify_rows[0].count, 2u);
  EXPECT_EQ(report->paint_rows[0].type, "<unknown>");
  ASSERT_EQ(report->callsite_rows.size(), 1u);
  EXPECT_EQ(report->callsite_rows[0].count, 3u);
  auto lines = perf_debug::report_lines(*report, 5);
  EXPECT_EQ(lines[0],
            "[rr-entity] ts_ms=5 window_ms=1000.00 notify_total=3 notify_per_s=3.00 paint_total=1 paint_per_s=1.00");
  EXPECT_EQ(lines[1], fmt::format("[rr-entity] notify.rank=1 entity_id={} type=app::Sidebar count=2",
                                  EntityId{2, 1}.as_u64()));
  EXPECT_EQ(lines[3], "[rr-entity] notify.callsite.rank=1 type=app::Sidebar count=3 file=a.cc line=10");
  // Equal counts rank the lower id first.
  perf_debug::Recorder ties(settings);
  (void)ties.notify(EntityId{9, 1}, "b.cc", 1, t0);
  auto tied = ties.notify(EntityId{4, 1}, "b.cc", 1, t0 + std::chrono::seconds(2));
  ASSERT_TRUE(tied);
  EXPECT_EQ(tied->notify_rows[0].entity_id, (EntityId{4, 1}.as_u64()));
}

// ---- the element input handler

struct Editor {
  std::string text;
  int replaced = 0;
  std::optional<Bounds<Pixels>> seen_bounds;
  std::optional<Utf16Selection> selected_text_range(bool, Window&, Context<Editor>&) {
    return Utf16Selection{{text.size(), text.size()}, false};
  }
  std::optional<Utf16Range> marked_text_range(Window&, Context<Editor>&) { return std::nullopt; }
  std::optional<std::string> text_for_range(Utf16Range range, std::optional<Utf16Range>&, Window&, Context<Editor>&) {
    return text.substr(range.start, range.end - range.start);
  }
  void replace_text_in_range(std::optional<Utf16Range>, std::string_view inserted, Window&, Context<Editor>& cx) {
    text += inserted;
    ++replaced;
    cx.notify();
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range>, std::string_view, std::optional<Utf16Range>, Window&,
                                      Context<Editor>&) {}
  void unmark_text(Window&, Context<Editor>&) {}
  std::optional<Bounds<Pixels>> bounds_for_range(Utf16Range, Bounds<Pixels> element_bounds, Window&,
                                                 Context<Editor>&) {
    seen_bounds = element_bounds;
    return element_bounds;
  }
  std::optional<size_t> character_index_for_point(Point<Pixels>, Window&, Context<Editor>&) { return 0; }
};

TEST(InputHandler, TypedTextReachesTheFocusedEditorThroughOneUpdatePerCall) {
  WindowFixture f;
  FocusHandle focus = f.update([](App& app) { return app.focus_handle(); });
  Entity<Editor> editor = f.update([](App& app) { return app.new_entity<Editor>([](Context<Editor>&) { return Editor{}; }); });
  int observed = 0;
  auto sub = f.update([&](App& app) { return app.observe(editor, [&](Entity<Editor>, App&) { return ++observed, true; }); });
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox field(sized(200, 20));
    field.focus = focus;
    field.on_paint = [&](Bounds<Pixels> bounds, Window& window, App& app) {
      window.handle_input(focus, std::make_unique<ElementInputHandler<Editor>>(editor, bounds), app);
    };
    return into_any_element(std::move(field));
  });
  TestWindow& w = f.test_window(handle);
  EXPECT_FALSE(w.has_input_handler());
  f.update_window(handle, [&](Window& window, App& app) { window.focus(focus, app); });
  w.request_frame();
  ASSERT_TRUE(w.has_input_handler());

  w.simulate_input_method_text("hé");
  EXPECT_EQ(observed, 1);  // observers ran before the call returned
  // A key without a binding types its text through the handler.
  w.simulate_keystrokes("x");
  auto state = f.update([&](App& app) { return app.read_entity(editor); });
  EXPECT_EQ(state.text, "héx");

  auto handler = w.take_input_handler();
  EXPECT_TRUE(handler->apple_press_and_hold_enabled());
  EXPECT_EQ(handler->bounds_for_range({0, 1}), (Bounds<Pixels>{{px(0), px(0)}, {px(200), px(20)}}));
  std::optional<Utf16Range> adjusted;
  EXPECT_EQ(handler->text_for_range({0, 1}, adjusted), "h");
  w.set_input_handler(std::move(handler));
}

// ---- window tasks

TEST(WindowTasks, SpawnedBodiesUpdateTheWindowUntilItCloses) {
  WindowFixture f;
  auto handle = f.open([](Window&, Context<ScriptedView>&) { return into_any_element(Empty{}); });
  std::vector<std::string> results;
  auto body = [&results](AsyncWindowContext cx) -> scheduler::Task<void> {
    scheduler::Task<void> timer = cx.app().background_executor().timer(std::chrono::milliseconds(10));
    co_await std::move(timer);
    auto first = cx.update([](Window& w, App&) { w.refresh(); });
    results.push_back(first ? "ok" : first.error().to_string());
  };
  auto task = f.update_window(handle, [&](Window& window, App& app) { return window.spawn(app, body); });
  f.platform->advance_clock(std::chrono::milliseconds(10));
  f.run_until_parked();
  auto closing = f.update_window(handle, [&](Window& window, App& app) { return window.spawn(app, body); });
  f.test_window(handle).simulate_close();
  f.platform->advance_clock(std::chrono::milliseconds(10));
  f.run_until_parked();
  EXPECT_EQ(results, (std::vector<std::string>{"ok", "window not found"}));
}

}  // namespace
}  // namespace duve::testing
