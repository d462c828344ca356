// A prepaint pass that ends with a correction is rolled back: the frame
// keeps nothing it registered.

#include <expected>
#include <tuple>

#include <gtest/gtest.h>

#include "window/window_fixture.h"

namespace duve::testing {
namespace {

struct TipView {
  AnyElement render(Window&, Context<TipView>&) { return into_any_element(TestBox(sized(10, 10))); }
};

enum class Pass { None, Kept, Corrected };

struct TransactionFixture : WindowFixture {
  FocusHandle focus = update([](App& app) { return app.focus_handle(); });
  Entity<TipView> tip =
      update([](App& app) { return app.new_entity<TipView>([](Context<TipView>&) { return TipView{}; }); });
  Pass pass = Pass::None;
  std::vector<std::optional<int>> seen_states;
  WindowHandle<ScriptedView> handle = open([this](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    root.element_id = ElementId("root");
    root.on_prepaint = [this](Bounds<Pixels> bounds, Window& window, App& app) {
      if (pass == Pass::None) return;
      auto registrations = [&]() -> std::expected<int, int> {
        (void)window.insert_hitbox(bounds, HitboxMode::Plain);
        window.register_tooltip(TooltipRequest{
            {}, AnyView::from(tip),
            std::make_shared<TooltipRequest::CheckVisible>([](const Bounds<Pixels>&, Window&, App&) { return true; }),
            {}, std::nullopt, window.next_tooltip_id(), false});
        AnyElement deferred = into_any_element(TestBox(sized(1, 1)));
        (void)deferred.layout_as_root({AvailableSpace::min_content(), AvailableSpace::min_content()}, window, app);
        window.defer_draw(std::move(deferred), {}, 1);
        window.next_frame().dispatch_tree.push_node();
        window.set_focus_handle(focus);
        window.next_frame().dispatch_tree.pop_node();
        GlobalElementId id(window.element_id_stack());
        window.with_element_state<int>(id, [&](std::optional<int> state, Window&) {
          seen_states.push_back(state);
          return std::pair(0, state.value_or(0) + 1);
        });
        if (pass == Pass::Corrected) return std::unexpected(1);
        return 0;
      };
      auto result = window.with_prepaint_transaction(registrations);
      EXPECT_EQ(result.has_value(), pass == Pass::Kept);
    };
    return into_any_element(std::move(root));
  });

  void draw(Pass next) {
    pass = next;
    update_window(handle, [](Window& w, App&) { w.refresh(); });
    test_window(handle).request_frame();
  }

  auto facts() {
    return update_window(handle, [](Window& w, App&) {
      const Frame& frame = w.rendered_frame();
      return std::tuple(frame.hitboxes.size(), frame.tooltip_requests.size(), frame.deferred_draws.size(),
                        frame.dispatch_tree.len(), frame.focus.has_value(), frame.accessed_element_states.size());
    });
  }
};

TEST(PrepaintTransaction, ACorrectedPassLeavesNothingInTheFrame) {
  TransactionFixture f;
  f.update_window(f.handle, [&](Window& w, App& app) { w.focus(f.focus, app); });
  f.draw(Pass::None);
  auto baseline = f.facts();

  f.draw(Pass::Kept);
  auto kept = f.facts();
  EXPECT_EQ(std::get<0>(kept), std::get<0>(baseline) + 1);
  EXPECT_EQ(std::get<1>(kept), 1u);
  EXPECT_EQ(std::get<2>(kept), 1u);
  EXPECT_TRUE(std::get<4>(kept));

  f.draw(Pass::Corrected);
  EXPECT_EQ(f.facts(), baseline);
}

TEST(PrepaintTransaction, StatesOnlyACorrectedPassTouchedEndWithTheFrame) {
  TransactionFixture f;
  f.draw(Pass::Kept);       // creates the state: 1
  f.draw(Pass::Kept);       // 1 → 2
  f.draw(Pass::Corrected);  // 2 → 3, then discarded with the pass
  f.draw(Pass::Kept);
  // The first frame (drawn as the window opened) ran no pass.
  EXPECT_EQ(f.seen_states, (std::vector<std::optional<int>>{std::nullopt, 1, 2, std::nullopt}));
}

}  // namespace
}  // namespace duve::testing
