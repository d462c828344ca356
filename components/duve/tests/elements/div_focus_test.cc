#include <gtest/gtest.h>

#include "elements/element_fixture.h"

namespace duve::testing {
namespace {

TEST(DivFocus, FocusableElementKeepsOneHandleWithItsTabSettings) {
  ElementFixture f;
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(box_at(0, 0, 100, 100).id("field").focusable().tab_index(3).tab_stop());
  });
  // Pressing focuses it; every frame reports the same handle.
  f.down(50, 50);
  f.up(50, 50);
  std::optional<FocusId> first = f.update_window(f.handle, [](Window& w, App&) { return w.focused_id(); });
  ASSERT_TRUE(first.has_value());
  f.w->request_frame({.force_render = true});
  f.w->request_frame({.force_render = true});
  EXPECT_EQ(f.update_window(f.handle, [](Window& w, App&) { return w.focused_id(); }), first);
  auto entry = f.update([&](App& app) { return app.focus_map()->try_increment(*first); });
  ASSERT_TRUE(entry.has_value());
  f.update([&](App& app) { app.focus_map()->decrement(*first); });
  EXPECT_EQ(entry->tab_index, 3);
  EXPECT_TRUE(entry->tab_stop);
}

TEST(DivFocus, FocusVisibleOnlyAfterKeyboardInput) {
  ElementFixture f;
  FocusHandle focus = f.update([](App& app) { return app.focus_handle(); });
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(box_at(0, 0, 100, 100)
                                .id("f")
                                .track_focus(focus)
                                .bg(color(0.1f))
                                .focus_visible([](StyleBuilder s) { return s.border(px(1)).border_color(color(0.7f)); }));
  });
  auto has_ring = [&] { return f.quads_at(rect(0, 0, 100, 100)).size() > 1; };
  f.down(50, 50);  // focused by the mouse
  f.up(50, 50);
  f.w->request_frame({.force_render = true});
  EXPECT_FALSE(has_ring());
  f.w->simulate_keystrokes("a");
  f.w->request_frame({.force_render = true});
  EXPECT_TRUE(has_ring());
}

TEST(DivFocus, InnermostFocusableTakesThePress) {
  ElementFixture f;
  FocusHandle outer = f.update([](App& app) { return app.focus_handle(); });
  FocusHandle inner = f.update([](App& app) { return app.focus_handle(); });
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(box_at(0, 0, 200, 200).track_focus(outer).child(box_at(0, 0, 50, 50).track_focus(inner)));
  });
  f.down(10, 10);
  EXPECT_EQ(f.update_window(f.handle, [](Window& w, App&) { return w.focused_id(); }), inner.id());
  f.down(100, 100);
  EXPECT_EQ(f.update_window(f.handle, [](Window& w, App&) { return w.focused_id(); }), outer.id());
}

TEST(DivDrag, DragOverStyleAndTheDragsCursorReplaceHover) {
  ElementFixture f;
  f.open_root([&](Window&, Context<ScriptedView>&) {
    return into_any_element(
        div()
            .child(box_at(0, 0, 50, 50).id("source").cursor(CursorStyle::ClosedHand).on_drag(
                1, [](const int&, Point<Pixels>, Window&, App& app) {
                  return AnyView::from(app.new_entity<BlankView>([](Context<BlankView>&) { return BlankView{}; }));
                }))
            .child(box_at(100, 0, 100, 100)
                       .bg(color(0.1f))
                       .cursor(CursorStyle::PointingHand)
                       .hover([](StyleBuilder s) { return s.bg(color(0.3f)); })
                       .drag_over<int>([](StyleBuilder s, const int& v, Window&, App&) {
                         EXPECT_EQ(v, 1);
                         return s.bg(color(0.6f));
                       })));
  });
  auto hue = [&] { return f.quads_at(rect(100, 0, 100, 100)).at(0).background.solid.h; };
  f.move(150, 50);
  EXPECT_EQ(hue(), 0.3f);
  f.down(10, 10);
  f.w->simulate_mouse_move({px(20), px(10)}, MouseButton::Left);
  f.frame();
  ASSERT_TRUE(f.dragging());
  f.w->simulate_mouse_move({px(150), px(50)}, MouseButton::Left);
  f.frame();
  EXPECT_EQ(hue(), 0.6f);
  f.up(150, 50);
  EXPECT_FALSE(f.dragging());
  EXPECT_EQ(hue(), 0.3f);
}

}  // namespace
}  // namespace duve::testing
