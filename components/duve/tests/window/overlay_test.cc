// Tooltips and prompts: what the window draws above its content.

#include <gtest/gtest.h>

#include "duve/window/prompts.h"
#include "window/window_fixture.h"

namespace duve::testing {
namespace {

struct TooltipView {
  float width = 100;
  float height = 20;
  AnyElement render(Window&, Context<TooltipView>&) {
    TestBox box(sized(width, height));
    box.background = Hsla{0, 0, 1, 1};
    return into_any_element(std::move(box));
  }
};

struct TooltipFixture : WindowFixture {
  Entity<TooltipView> view =
      update([](App& app) { return app.new_entity<TooltipView>([](Context<TooltipView>&) { return TooltipView{}; }); });
  std::optional<std::pair<Bounds<Pixels>, bool>> anchor;
  Point<Pixels> mouse{px(100), px(100)};
  scheduler::Instant shown_at{};
  std::vector<Bounds<Pixels>> checked;
  bool show = true;
  WindowHandle<ScriptedView> handle = open([this](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    root.on_prepaint = [this](Bounds<Pixels>, Window& window, App&) {
      if (!show) return;
      window.register_tooltip(TooltipRequest{
          shown_at, AnyView::from(view),
          std::make_shared<TooltipRequest::CheckVisible>(
              [this](const Bounds<Pixels>& bounds, Window&, App&) { return checked.push_back(bounds), true; }),
          mouse, anchor, window.next_tooltip_id(), false});
    };
    return into_any_element(std::move(root));
  });

  std::optional<Bounds<Pixels>> drawn() {
    return update_window(handle, [](Window& w, App&) {
      auto b = w.tooltip_bounds();
      return b ? std::optional(b->second) : std::nullopt;
    });
  }
  void redraw() {
    checked.clear();
    update_window(handle, [](Window& w, App&) { w.refresh(); });
    test_window(handle).request_frame();
  }
};

TEST(Tooltip, PointerTooltipSlidesInAndFlipsAtTheRightEdge) {
  TooltipFixture f;
  f.shown_at = f.update([](App& app) { return app.foreground_executor().now(); });
  f.redraw();
  ASSERT_EQ(f.checked.size(), 1u);
  EXPECT_EQ(f.checked[0].origin, (Point<Pixels>{px(101), px(101)}));
  // Drawn 4 px above its place at first.
  EXPECT_EQ(f.drawn()->origin, (Point<Pixels>{px(101), px(97)}));
  f.platform->advance_clock(std::chrono::milliseconds(120));
  f.redraw();
  EXPECT_EQ(f.drawn()->origin, (Point<Pixels>{px(101), px(101)}));

  f.mouse = {px(750), px(100)};
  f.redraw();
  EXPECT_EQ(f.checked[0].origin.x, px(750 - 101));
}

TEST(Tooltip, WhileAnimatingEachFrameAsksForAnotherThenStops) {
  TooltipFixture f;
  f.shown_at = f.update([](App& app) { return app.foreground_executor().now(); });
  TestWindow& w = f.test_window(f.handle);
  f.redraw();
  size_t draws = w.draw_count;
  w.request_frame();  // the tooltip's view is notified: another frame
  EXPECT_EQ(w.draw_count, draws + 1);
  f.platform->advance_clock(std::chrono::milliseconds(200));
  w.request_frame();
  size_t settled = w.draw_count;
  w.request_frame();
  w.request_frame();
  EXPECT_EQ(w.draw_count, settled);
}

TEST(Tooltip, AnchoredTooltipsCentreAndStayInside) {
  TooltipFixture f;
  f.platform->advance_clock(std::chrono::seconds(1));
  f.anchor = std::pair(Bounds<Pixels>{{px(200), px(300)}, {px(40), px(20)}}, true);
  f.redraw();
  EXPECT_EQ(f.checked[0].origin, (Point<Pixels>{px(170), px(324)}));
  // Wider than the window: at the left margin.
  f.update([&](App& app) { app.update_entity(f.view, [](TooltipView& v, Context<TooltipView>&) { v.width = 2000; }); });
  f.redraw();
  EXPECT_EQ(f.checked[0].origin.x, px(6));
}

TEST(Tooltip, CoveringTheTitleBarButtonsObscuresThem) {
  TooltipFixture f;
  f.platform->advance_clock(std::chrono::seconds(1));
  TestWindow& w = f.test_window(f.handle);
  w.traffic_lights = Bounds<Pixels>{{px(90), px(90)}, {px(10), px(10)}};
  f.redraw();
  EXPECT_EQ(w.traffic_lights_obscured, true);
  f.show = false;
  f.redraw();
  EXPECT_EQ(w.traffic_lights_obscured, false);
  EXPECT_FALSE(f.drawn());
}

// ---- prompts

struct PromptFixture : WindowFixture {
  FocusHandle editor = update([](App& app) { return app.focus_handle(); });
  WindowHandle<ScriptedView> handle = open([this](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    root.focus = editor;
    return into_any_element(std::move(root));
  });
  TestWindow& window = test_window(handle);

  scheduler::OneshotReceiver<size_t> ask(std::vector<std::string> texts, std::optional<std::string> detail = {}) {
    std::vector<PromptButton> answers;
    for (auto& t : texts) answers.push_back(PromptButton::from_text(t));
    return update_window(handle, [&](Window& w, App& app) {
      std::optional<std::string_view> d;
      if (detail) d = *detail;
      return w.prompt(PromptLevel::Warning, "Replace the file?", d, answers, app);
    });
  }
};

TEST(Prompt, AnswersFromTextAreNormalised) {
  EXPECT_EQ(PromptButton::from_text("OK"), (PromptButton{PromptButton::Kind::Ok, "Ok"}));
  EXPECT_EQ(PromptButton::from_text("cancel"), (PromptButton{PromptButton::Kind::Cancel, "Cancel"}));
  EXPECT_EQ(PromptButton::from_text("Replace"), (PromptButton{PromptButton::Kind::Other, "Replace"}));
}

TEST(Prompt, FallbackPromptSendsTheClickedAnswerAndRestoresFocus) {
  PromptFixture f;
  f.update_window(f.handle, [&](Window& w, App& app) { w.focus(f.editor, app); });
  f.window.request_frame();
  auto answer = f.ask({"Replace", "Cancel"});
  f.window.request_frame();
  EXPECT_TRUE(f.update_window(f.handle, [](Window& w, App&) { return w.has_prompt(); }));
  EXPECT_NE(f.update_window(f.handle, [](Window& w, App&) { return w.focused_id(); }), f.editor.id());
  // Backdrop, box, two buttons; the second button lies below the first.
  const Scene& scene = f.window.last_scene();
  const auto& quads = scene.primitives<Quad>();
  ASSERT_EQ(quads.size(), 4u);
  auto button = [&](size_t i) { return quads[2 + i].bounds; };
  Bounds<ScaledPixels> second = button(0).origin.y < button(1).origin.y ? button(1) : button(0);
  Point<Pixels> inside{px(second.origin.x.value + 5), px(second.origin.y.value + second.size.height.value / 2)};
  f.window.simulate_click(inside);
  EXPECT_EQ(answer.try_recv(), std::optional<std::optional<size_t>>(1));
  EXPECT_FALSE(f.update_window(f.handle, [](Window& w, App&) { return w.has_prompt(); }));
  EXPECT_EQ(f.update_window(f.handle, [](Window& w, App&) { return w.focused_id(); }), f.editor.id());
}

TEST(Prompt, AReplacedPromptAnswersCanceled) {
  PromptFixture f;
  auto first = f.ask({"Ok"});
  auto second = f.ask({"Ok", "Cancel"}, "details");
  auto first_answer = first.try_recv();
  ASSERT_TRUE(first_answer.has_value());
  EXPECT_FALSE(first_answer->has_value());
  EXPECT_FALSE(second.try_recv().has_value());
}

TEST(Prompt, NativeAlertIsUsedWhenThePlatformOffersOne) {
  PromptFixture f;
  f.window.offers_native_prompts = true;
  auto answer = f.ask({"Ok", "Cancel"});
  EXPECT_FALSE(f.update_window(f.handle, [](Window& w, App&) { return w.has_prompt(); }));
  ASSERT_EQ(f.window.native_prompts.size(), 1u);
  EXPECT_EQ(f.window.native_prompts[0].message, "Replace the file?");
  f.window.simulate_prompt_answer(0, 0);
  EXPECT_EQ(answer.try_recv(), std::optional<std::optional<size_t>>(0));
}

TEST(PromptDeathTest, PromptingFromInsideABuilderIsFatal) {
  EXPECT_DEATH(
      {
        PromptFixture f;
        f.update([](App& app) {
          app.set_prompt_builder([](PromptLevel level, std::string_view message, std::optional<std::string_view> detail,
                                    std::span<const PromptButton> answers, PromptHandle, Window& window, App& app) {
            (void)window.prompt(level, message, detail, answers, app);
            return std::unique_ptr<RenderablePromptHandle>();
          });
        });
        (void)f.ask({"Ok"});
      },
      "Re-entrant window prompting is not supported by DUVE");
}

}  // namespace
}  // namespace duve::testing
