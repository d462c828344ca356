#include <gtest/gtest.h>

#include "test_actions.h"
#include "window/window_fixture.h"

namespace duve::testing {
namespace {

using test_actions::Close;
using test_actions::Copy;
using test_actions::Paste;
using test_actions::Save;
using test_actions::SaveAll;

// A window whose tree is root("Workspace") > editor("Editor", focused); both
// record the actions and keys they see.
struct KeyFixture : WindowFixture {
  FocusHandle focus = update([](App& app) { return app.focus_handle(); });
  std::vector<std::string> log;
  WindowHandle<ScriptedView> handle = open([this](Window&, Context<ScriptedView>&) {
    TestBox root(full());
    root.key_context = KeyContext::parse("Workspace");
    root.action_listeners.push_back(action_listener<Save>([this](const Save&, DispatchPhase p, Window&, App&) {
      log.push_back(std::string("root:Save:") + (p == DispatchPhase::Capture ? "capture" : "bubble"));
    }));
    TestBox editor(sized(100, 100));
    editor.key_context = KeyContext::parse("Editor");
    editor.focus = focus;
    editor.action_listeners.push_back(action_listener<Save>([this](const Save&, DispatchPhase p, Window&, App&) {
      log.push_back(std::string("editor:Save:") + (p == DispatchPhase::Capture ? "capture" : "bubble"));
    }));
    editor.action_listeners.push_back(action_listener<Copy>([this](const Copy&, DispatchPhase p, Window&, App&) {
      if (p == DispatchPhase::Bubble) log.push_back("editor:Copy");
    }));
    editor.action_listeners.push_back(action_listener<SaveAll>([this](const SaveAll&, DispatchPhase p, Window&, App&) {
      if (p == DispatchPhase::Bubble) log.push_back("editor:SaveAll");
    }));
    editor.key_listeners.push_back(std::make_shared<const std::function<void(const KeyEvent&, DispatchPhase, Window&, App&)>>(
        [this](const KeyEvent& e, DispatchPhase p, Window&, App&) {
          if (p != DispatchPhase::Bubble) return;
          if (auto* down = e.key_down()) log.push_back("key:" + down->keystroke.key);
          if (auto* up = e.key_up()) log.push_back("up:" + up->keystroke.key);
        }));
    root.child(std::move(editor));
    return into_any_element(std::move(root));
  });
  TestWindow& window = test_window(handle);

  KeyFixture() {
    update([this](App& app) {
      // A later binding outranks an earlier one, so the longer one comes last
      // to keep "cmd-k" waiting.
      app.bind_keys({KeyBinding("cmd-s", Save(), "Editor"), KeyBinding("cmd-k", Close(), "Workspace"),
                     KeyBinding("cmd-k cmd-s", SaveAll(), "Editor"), KeyBinding("ctrl-c", Copy()),
                     KeyBinding("shift", Paste())});
      return app.update_window(handle, [this](Window& w, App& app) { w.focus(focus, app); });
    });
    window.request_frame();
  }
};

TEST(KeyDispatch, BindingRunsItsActionCaptureRootFirstThenBubbleFromTheTarget) {
  KeyFixture f;
  f.window.simulate_keystrokes("cmd-s");
  // The first bubble listener handles it; the key up reaches key listeners.
  EXPECT_EQ(f.log,
            (std::vector<std::string>{"root:Save:capture", "editor:Save:capture", "editor:Save:bubble", "up:s"}));
}

TEST(KeyDispatch, PendingPrefixCompletesOrTimesOutAfterOneSecond) {
  KeyFixture f;
  f.window.simulate_keystrokes("cmd-k");
  EXPECT_TRUE(f.update_window(f.handle, [](Window& w, App&) { return w.has_pending_keystrokes(); }));
  f.window.simulate_keystrokes("cmd-s");
  EXPECT_EQ(f.log, (std::vector<std::string>{"up:k", "editor:SaveAll", "up:s"}));
  f.log.clear();

  // "cmd-k" alone also means Close (in Workspace): it waits, then fires.
  std::vector<std::string> closes;
  f.update([&](App& app) { app.on_action<Close>([&](const Close&, App&) { closes.push_back("global:Close"); }); });
  f.window.simulate_keystrokes("cmd-k");
  f.platform->advance_clock(std::chrono::milliseconds(999));
  f.run_until_parked();
  EXPECT_TRUE(closes.empty());
  f.platform->advance_clock(std::chrono::milliseconds(2));
  f.run_until_parked();
  EXPECT_EQ(closes, (std::vector<std::string>{"global:Close"}));
  EXPECT_FALSE(f.update_window(f.handle, [](Window& w, App&) { return w.has_pending_keystrokes(); }));
}

TEST(KeyDispatch, AnUnfinishedPrefixIsReplayedBeforeTheNextKeystroke) {
  KeyFixture f;
  f.window.simulate_keystrokes("cmd-k");
  f.log.clear();
  // ctrl-c completes nothing after cmd-k: cmd-k is replayed first (no node
  // listener handles Close), then ctrl-c runs its binding.
  std::vector<std::string> order;
  f.update([&](App& app) { app.on_action<Close>([&](const Close&, App&) { f.log.push_back("global:Close"); }); });
  f.window.simulate_keystrokes("ctrl-c");
  EXPECT_EQ(f.log, (std::vector<std::string>{"global:Close", "editor:Copy", "up:c"}));
}

TEST(KeyDispatch, MovingFocusDiscardsThePendingPrefixWithoutReplay) {
  KeyFixture f;
  std::vector<std::string> closes;
  f.update([&](App& app) { app.on_action<Close>([&](const Close&, App&) { closes.push_back("Close"); }); });
  f.window.simulate_keystrokes("cmd-k");
  FocusHandle other = f.update([](App& app) { return app.focus_handle(); });
  f.update_window(f.handle, [&](Window& w, App& app) { w.focus(other, app); });
  f.platform->advance_clock(std::chrono::seconds(2));
  f.run_until_parked();
  EXPECT_TRUE(closes.empty());
}

TEST(KeyDispatch, LoneModifierTapIsAKeystroke) {
  KeyFixture f;
  // "shift" is bound to Paste; "a" is observed as a key down.
  std::vector<std::string> keystrokes;
  f.update([&](App& app) { app.on_action<Paste>([&](const Paste&, App&) { keystrokes.push_back("shift"); }); });
  auto sub = f.update([&](App& app) {
    return app.observe_keystrokes([&](const KeystrokeEvent& e, Window&, App&) {
      keystrokes.push_back(fmt::format("{}{}", e.keystroke.modifiers.modified() ? "mod-" : "", e.keystroke.key));
      return true;
    });
  });
  KeyModifiers shift;
  shift.shift = true;
  KeyModifiers shift_control = shift;
  shift_control.control = true;
  // Press and release shift alone.
  f.window.simulate_modifiers(shift);
  f.window.simulate_modifiers({});
  // Shift, a key, release: nothing.
  f.window.simulate_modifiers(shift);
  f.window.simulate_input(KeyDownEvent{*Keystroke::parse("shift-a"), false, false});
  f.window.simulate_modifiers({});
  // Two modifiers released at once: nothing.
  f.window.simulate_modifiers(shift_control);
  f.window.simulate_modifiers({});
  // Shift, control pressed and released, shift released: "shift".
  f.window.simulate_modifiers(shift);
  f.window.simulate_modifiers(shift_control);
  f.window.simulate_modifiers(shift);
  f.window.simulate_modifiers({});
  EXPECT_EQ(keystrokes, (std::vector<std::string>{"shift", "mod-a", "shift"}));
}

TEST(KeyDispatch, InterceptorThatStopsAKeystrokeKeepsItFromBindings) {
  KeyFixture f;
  auto sub = f.update([&](App& app) {
    return app.intercept_keystrokes([&](const KeystrokeEvent& e, Window&, App& app) {
      if (e.keystroke.key == "s") app.stop_propagation();
      return true;
    });
  });
  f.window.simulate_keystrokes("cmd-s");
  // Only the key listeners' first call happens (key down), then the key up.
  EXPECT_EQ(f.log, (std::vector<std::string>{"up:s"}));
}

TEST(KeyDispatch, KeystrokeTextOfAnAction) {
  KeyFixture f;
  auto text = f.update_window(f.handle, [](Window& w, App&) {
    return std::tuple(w.keystroke_text_for(Save()), w.keystroke_text_for(Paste()),
                      w.keystroke_text_for(test_actions::Rename()));
  });
  EXPECT_EQ(std::get<0>(text), "⌘S");
  EXPECT_EQ(std::get<1>(text), "⇧");
  EXPECT_EQ(std::get<2>(text), "test::Rename");
}

// ---- actions

TEST(ActionDispatch, GlobalListenersRunOnlyWhenNoElementHandled) {
  KeyFixture f;
  std::vector<std::string> global;
  f.update([&](App& app) {
    app.add_global_action_listener(Save::action_type_id(), [&](const Action&, DispatchPhase p, App&) {
      global.push_back(p == DispatchPhase::Capture ? "capture" : "bubble");
    });
  });
  f.update_window(f.handle, [](Window& w, App& app) { w.dispatch_action(std::make_unique<Save>(), app); });
  EXPECT_EQ(global, (std::vector<std::string>{"capture"}));
  EXPECT_EQ(f.log, (std::vector<std::string>{"root:Save:capture", "editor:Save:capture", "editor:Save:bubble"}));
}

TEST(ActionDispatch, AppDispatchWithoutActiveWindowRunsGlobalBubbleLastRegisteredFirst) {
  WindowFixture f;
  std::vector<int> order;
  f.update([&](App& app) {
    app.on_action<Save>([&](const Save&, App&) { order.push_back(1); });
    app.on_action<Save>([&](const Save&, App&) { order.push_back(2); });
  });
  f.update([](App& app) { app.dispatch_action(Save()); });
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_TRUE(f.update([](App& app) { return app.is_action_available(Save()); }));
  EXPECT_FALSE(f.update([](App& app) { return app.is_action_available(Copy()); }));

  // A capture listener that stops the action prevents every bubble listener.
  order.clear();
  f.update([&](App& app) {
    app.add_global_action_listener(Save::action_type_id(), [&](const Action&, DispatchPhase p, App& app) {
      if (p == DispatchPhase::Capture) app.stop_propagation();
    });
  });
  f.platform->simulate_menu_action(Save());
  EXPECT_TRUE(order.empty());
}

TEST(ActionDispatch, MenuActionsGoThroughTheActiveWindow) {
  KeyFixture f;
  f.platform->simulate_menu_action(Copy());
  EXPECT_EQ(f.log, (std::vector<std::string>{"editor:Copy"}));
  EXPECT_TRUE(f.platform->simulate_validate_menu_command(Copy()));
  EXPECT_FALSE(f.platform->simulate_validate_menu_command(Paste()));
}

TEST(ActionDispatch, AvailableActionsListEachTypeOnce) {
  KeyFixture f;
  f.update([&](App& app) { app.on_action<Save>([](const Save&, App&) {}); });
  auto names = f.update_window(f.handle, [](Window& w, App& app) {
    std::vector<std::string> out;
    for (auto& action : w.available_actions(app)) out.emplace_back(action->name());
    return out;
  });
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"test::Copy", "test::Save", "test::SaveAll"}));
}

}  // namespace
}  // namespace duve::testing
