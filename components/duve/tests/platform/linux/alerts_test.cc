#include "platform/linux/alerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../window/window_fixture.h"
#include "platform/linux/alerts_view.h"

namespace duve::linux_platform {
namespace {

using duve::testing::ScriptedView;
using duve::testing::WindowFixture;

std::vector<PromptButton> buttons(std::initializer_list<const char*> labels) {
  std::vector<PromptButton> out;
  for (const char* label : labels) out.push_back(PromptButton::from_text(label));
  return out;
}

TEST(Alerts, ButtonsKeepTheirOrderButTheLastMainAnswerMovesToTheEnd) {
  struct Case {
    std::vector<PromptButton> answers;
    std::vector<size_t> shown;  // caller's indices, in the order shown
    std::optional<size_t> enter;
    std::optional<size_t> escape;
  } cases[] = {
      {buttons({"Save", "Don't Save", "Cancel"}), {0, 2, 1}, 0, 2},
      {buttons({"Ok", "Cancel"}), {0, 1}, 0, 1},
      {buttons({"Cancel", "Ok"}), {0, 1}, 1, 0},
      {buttons({"Cancel", "CANCEL"}), {0, 1}, std::nullopt, 0},
      {buttons({"Open", "Cancel", "Replace", "cancel"}), {0, 1, 3, 2}, 0, 1},
      {buttons({"Delete"}), {0}, 0, std::nullopt},
      {{}, {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    AlertLayout layout = alert_layout(c.answers);
    std::vector<size_t> shown;
    for (const AlertButton& b : layout.buttons) {
      shown.push_back(b.index);
      EXPECT_EQ(b.label, c.answers[b.index].label);
      EXPECT_EQ(b.cancel, c.answers[b.index].kind == PromptButton::Kind::Cancel);
    }
    std::string name = c.answers.empty() ? "none" : std::string(c.answers[0].label);
    EXPECT_EQ(shown, c.shown) << name;
    EXPECT_EQ(layout.default_answer, c.enter) << name;
    EXPECT_EQ(layout.escape_answer, c.escape) << name;
  }
  // Cancel buttons get their label's proper form.
  EXPECT_EQ(alert_layout(buttons({"CANCEL"})).buttons[0].label, "Cancel");
}

TEST(Alerts, OnlyAButtonsIndexIsAnAnswer) {
  struct Case {
    AlertResponse response;
    std::optional<size_t> answer;
  } cases[] = {{0, 0}, {2, 2}, {3, std::nullopt}, {-1, std::nullopt}, {kAlertDismissed, std::nullopt},
               {INT64_MIN, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(alert_answer(c.response, 3), c.answer) << c.response;
  EXPECT_EQ(alert_answer(0, 0), std::nullopt);
}

struct AlertWindow {
  WindowFixture f;
  WindowHandle<ScriptedView> window = f.open([](Window&, Context<ScriptedView>&) { return into_any_element(Empty{}); });
  TestWindow& w = f.test_window(window);

  AlertWindow() { f.update([](App& app) { app.set_prompt_builder(alert_prompt_builder()); }); }

  scheduler::OneshotReceiver<size_t> ask(std::vector<PromptButton> answers) {
    auto receiver = f.update_window(window, [&](Window& window, App& app) {
      return window.prompt(PromptLevel::Warning, "Save changes to “notes.md”?", "Your changes will be lost.",
                           answers, app);
    });
    w.request_frame();
    return receiver;
  }
  bool has_prompt() {
    return f.update_window(window, [](Window& window, App&) { return window.has_prompt(); });
  }
};

TEST(Alerts, EscapeAnswersTheCancelButtonAndEnterTheMainOne) {
  AlertWindow a;
  auto receiver = a.ask(buttons({"Save", "Don't Save", "Cancel"}));
  EXPECT_FALSE(receiver.try_recv());
  a.w.simulate_keystrokes("escape");
  EXPECT_EQ(receiver.try_recv(), std::optional<std::optional<size_t>>(2));
  EXPECT_FALSE(a.has_prompt());

  auto second = a.ask(buttons({"Cancel", "Replace"}));
  a.w.simulate_keystrokes("enter");
  EXPECT_EQ(second.try_recv(), std::optional<std::optional<size_t>>(1));
}

TEST(Alerts, EscapeDoesNothingWithoutACancelButton) {
  AlertWindow a;
  auto receiver = a.ask(buttons({"Ok"}));
  a.w.simulate_keystrokes("escape");
  EXPECT_FALSE(receiver.try_recv());
  EXPECT_TRUE(a.has_prompt());
  a.w.simulate_keystrokes("enter");
  EXPECT_EQ(receiver.try_recv(), std::optional<std::optional<size_t>>(0));
}

TEST(Alerts, ADismissalClosesTheAlertWithoutAnAnswer) {
  AlertWindow a;
  // The alert view emits; whoever holds it learns of each answer.
  std::optional<Entity<AlertView>> view;
  a.f.update([&](App& app) {
    app.set_prompt_builder([&view](PromptLevel level, std::string_view message, std::optional<std::string_view> detail,
                                   std::span<const PromptButton> answers, PromptHandle handle, Window& window,
                                   App& app) {
      PromptBuilder inner = alert_prompt_builder();
      auto prompt = inner(level, message, detail, answers, std::move(handle), window, app);
      view = Entity<AlertView>(prompt->view().entity());
      return prompt;
    });
  });
  auto receiver = a.ask(buttons({"Ok", "Cancel"}));
  ASSERT_TRUE(view);
  a.f.update([&](App& app) {
    app.update_entity(*view, [](AlertView& alert, Context<AlertView>& cx) {
      alert.respond(kAlertDismissed, cx);
      alert.respond(0, cx);  // too late: the first response counts
    });
  });
  // The receiver is closed: it yields "nothing", never a huge index.
  EXPECT_EQ(receiver.try_recv(), std::optional<std::optional<size_t>>(std::in_place, std::nullopt));
  EXPECT_FALSE(a.has_prompt());
}

TEST(Alerts, AClickAnswersTheButtonsIndexInTheCallersList) {
  AlertWindow a;
  std::vector<PromptButton> answers = buttons({"Save", "Don't Save", "Cancel"});
  std::vector<size_t> shown = {0, 2, 1};  // as in `alert_layout`
  for (size_t k = 0; k < shown.size(); ++k) {
    auto receiver = a.ask(answers);
    const auto& quads = a.w.last_scene().primitives<Quad>();
    ASSERT_EQ(quads.size(), 5u);  // backdrop, box, three buttons
    // The box is centred across the window; the first button shown sits at
    // the right, the others to its left.
    const Bounds<ScaledPixels>& box = quads[1].bounds;
    EXPECT_EQ(box.origin.x.value, (800.0f - box.size.width.value) / 2);
    EXPECT_GT(quads[2].bounds.origin.x.value, quads[3].bounds.origin.x.value);
    EXPECT_GT(quads[3].bounds.origin.x.value, quads[4].bounds.origin.x.value);
    const Bounds<ScaledPixels>& button = quads[2 + k].bounds;
    a.w.simulate_click({px(button.origin.x.value + button.size.width.value / 2),
                        px(button.origin.y.value + button.size.height.value / 2)});
    EXPECT_EQ(receiver.try_recv(), std::optional<std::optional<size_t>>(shown[k])) << k;
    EXPECT_FALSE(a.has_prompt());
  }
}

TEST(Alerts, TheAlertDrawsTheMessageDetailAndEveryLabel) {
  AlertWindow a;
  auto receiver = a.ask(buttons({"Save", "Don't Save", "Cancel"}));
  const Scene& scene = a.w.last_scene();
  EXPECT_GE(scene.primitives<Quad>().size(), 5u);  // backdrop, box, three buttons
  EXPECT_FALSE(scene.primitives<MonochromeSprite>().empty());  // the text
}

}  // namespace
}  // namespace duve::linux_platform
