#include <gtest/gtest.h>

#include "elements/element_fixture.h"
#include "test_actions.h"

namespace duve::testing {
namespace {

using test_actions::Save;

struct KeysFixture : ElementFixture {
  FocusHandle focus = update([](App& app) { return app.focus_handle(); });
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<bool> inner_propagates = std::make_shared<bool>(false);

  KeysFixture() {
    open_root([this](Window&, Context<ScriptedView>&) {
      auto log = this->log;
      auto propagates = inner_propagates;
      return into_any_element(
          box_at(0, 0, 200, 200)
              .key_context("  Outer mode=x")
              .capture_action<Save>([log](const Save&, Window&, App&) { log->push_back("outer:capture"); })
              .on_action<Save>([log](const Save&, Window&, App&) { log->push_back("outer:bubble"); })
              .child(box_at(0, 0, 100, 100)
                         .id("inner")
                         .track_focus(focus)
                         .key_context("Inner")
                         .on_action<Save>([log, propagates](const Save&, Window&, App& app) {
                           log->push_back("inner:bubble");
                           if (*propagates) app.propagate();
                         })
                         .on_key_down([log](const KeyDownEvent& e, Window&, App&) {
                           log->push_back("down:" + e.keystroke.key);
                         })
                         .on_click([log](const ClickEvent& e, Window&, App&) {
                           log->push_back(e.is_keyboard() ? "keyboard-click:" + std::get<KeyboardClick>(e.event).key
                                                          : "mouse-click");
                         })));
    });
    update_window(handle, [this](Window& window, App& app) { window.focus(focus, app); });
    w->request_frame({.force_render = true});
  }

  void save() {
    update_window(handle, [](Window& window, App& app) { window.dispatch_action(std::make_unique<Save>(), app); });
    run_until_parked();
  }
};

TEST(DivKeys, InnerActionListenerHandlesItAloneUnlessItPropagates) {
  KeysFixture f;
  f.save();
  EXPECT_EQ(*f.log, (std::vector<std::string>{"outer:capture", "inner:bubble"}));
  f.log->clear();
  *f.inner_propagates = true;
  f.save();
  EXPECT_EQ(*f.log, (std::vector<std::string>{"outer:capture", "inner:bubble", "outer:bubble"}));
}

TEST(DivKeys, KeyContextsStackAlongTheFocusPath) {
  KeysFixture f;
  std::vector<KeyContext> contexts = f.update_window(f.handle, [](Window& w, App&) { return w.context_stack(); });
  ASSERT_GE(contexts.size(), 2u);
  const KeyContext& outer = contexts[contexts.size() - 2];
  ASSERT_EQ(outer.size(), 2u);
  EXPECT_EQ(outer.entries()[0].key, "Outer");
  EXPECT_EQ(contexts.back().entries()[0].key, "Inner");
}

TEST(DivKeys, EnterOrSpaceReleasedOnTheFocusedElementClicks) {
  KeysFixture f;
  f.w->simulate_keystrokes("enter shift-space space");
  EXPECT_EQ(*f.log, (std::vector<std::string>{"down:enter", "keyboard-click:enter", "down:space", "down:space",
                                              "keyboard-click:space"}));
}

}  // namespace
}  // namespace duve::testing
