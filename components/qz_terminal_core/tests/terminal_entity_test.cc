// The terminal entity on the headless test platform with a real
// pseudo-terminal: spawned on the background executor, its output reaches the
// entity through the event task; batch windows advance on virtual time.

#include "qz_terminal_core/terminal_entity.h"

#include <signal.h>

#include <gtest/gtest.h>

#include "duve/test_platform.h"

namespace qz_terminal_core {
namespace {

using namespace std::chrono_literals;
using duve::App;
using duve::Context;
using duve::Entity;

class FakeClipboard final : public TerminalClipboard {
 public:
  void write_text(std::string text) override { text_ = std::move(text); }
  std::optional<std::string> read_text() override { return text_; }
  std::optional<std::string> text_;
};

class TerminalEntityTest : public ::testing::Test {
 protected:
  Entity<TerminalModel> spawn(Shell shell) {
    TerminalOptions options;
    options.bounds = {0, 0, 60 * 8.0f, 10 * 16.0f, 8, 16};
    options.shell = std::move(shell);
    auto building = TerminalBuilder::build_async(std::move(options), platform->background_executor(), supervisor);
    platform->run_until_parked();
    EXPECT_TRUE(building.is_finished());
    auto built = platform->foreground_executor().block(std::move(building));
    if (!built) ADD_FAILURE() << built.error().to_string();
    auto terminal = cell->update([&](App& app) {
      return app.new_entity<TerminalModel>(
          [&](Context<TerminalModel>& cx) { return TerminalModel::subscribe(std::move(*built), cx, clipboard); });
    });
    subscriptions.push_back(cell->update([&](App& app) {
      return app.subscribe<Event>(terminal, [this](Entity<TerminalModel>, const Event& e, App&) {
        events.push_back(e);
        return true;
      });
    }));
    subscriptions.push_back(cell->update([&](App& app) {
      return app.observe(terminal, [this](Entity<TerminalModel>, App&) {
        ++notifications;
        return true;
      });
    }));
    return terminal;
  }

  // Runs the executors, closing batch windows on virtual time, while output
  // arrives from the reader thread in real time.
  bool pump_until(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      platform->run_until_parked();
      if (done()) return true;
      platform->advance_clock(16ms);
      platform->test_dispatcher()->wait_for_work(5ms);
    }
    return false;
  }

  template <class T>
  int count() const {
    int n = 0;
    for (const auto& e : events) n += std::holds_alternative<T>(e) ? 1 : 0;
    return n;
  }

  std::string screen(const Entity<TerminalModel>& terminal) {
    return cell->update([&](App& app) {
      return app.update_entity(terminal, [](TerminalModel& m, Context<TerminalModel>&) {
        m.terminal().sync();
        return m.terminal().get_content();
      });
    });
  }

  SpawnSupervisor supervisor{SupervisorSettings{}};
  std::shared_ptr<duve::TestPlatform> platform = std::make_shared<duve::TestPlatform>();
  std::shared_ptr<duve::AppCell> cell = App::new_app(platform);
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::vector<duve::Subscription> subscriptions;
  std::vector<Event> events;
  int notifications = 0;
};

TEST_F(TerminalEntityTest, OutputReachesTheEntityThroughItsEventTask) {
  // "aGVsbG8=" is "hello": a program's clipboard write goes to the clipboard.
  auto terminal = spawn(Shell::with_arguments(
      "/bin/sh", {"-c", "printf '\\033]2;job\\007\\033]52;c;aGVsbG8=\\007'; echo output from the pty; exit 0"}));
  EXPECT_TRUE(cell->update([&](App& app) { return app.read_entity(terminal).has_event_task(); }));
  // The exit may be queued ahead of the title and the output's wake-ups.
  ASSERT_TRUE(pump_until([&] {
    return count<terminal_event::CloseTerminal>() == 1 && count<terminal_event::Wakeup>() > 0 && clipboard->text_;
  }));

  EXPECT_NE(screen(terminal).find("output from the pty"), std::string::npos) << screen(terminal);
  EXPECT_GT(notifications, 0) << "new content asks for a redraw";
  EXPECT_EQ(count<terminal_event::ChildExited>(), 1);
  EXPECT_GE(count<terminal_event::TitleChanged>(), 1);
  EXPECT_EQ(clipboard->text_, "hello");
  cell->update([&](App& app) {
    const Terminal& t = app.read_entity(terminal).terminal();
    EXPECT_EQ(t.title(), "job");
    EXPECT_GT(t.wakeup_count(), 0u);
  });
}

TEST_F(TerminalEntityTest, HiddenTerminalsBatchOverTheLongerWindow) {
  auto terminal = spawn(Shell::with_arguments("/bin/sh", {"-c", "read line; echo got $line; sleep 5"}));
  cell->update([&](App& app) {
    app.update_entity(terminal, [](TerminalModel& m, Context<TerminalModel>&) {
      m.terminal().set_visible(false);
      EXPECT_EQ(m.terminal().batch_window(), 200ms);
    });
  });
  cell->update([&](App& app) {
    app.update_entity(terminal, [](TerminalModel& m, Context<TerminalModel>&) { m.terminal().input("ping\r"); });
  });
  ASSERT_TRUE(pump_until([&] { return screen(terminal).find("got ping") != std::string::npos; }));
  // Hidden and not asked for: no wake-up events, but the content is counted.
  ASSERT_TRUE(pump_until([&] {
    return cell->update([&](App& app) { return app.read_entity(terminal).terminal().wakeup_count() > 0; });
  }));
  EXPECT_EQ(count<terminal_event::Wakeup>(), 0);
}

TEST_F(TerminalEntityTest, ReleasingTheEntityEndsTheSession) {
  auto terminal = spawn(Shell::with_arguments("/bin/sh", {"-c", "trap '' HUP; echo up; while :; do sleep 1; done"}));
  ASSERT_TRUE(pump_until([&] { return screen(terminal).find("up") != std::string::npos; }));
  auto pid = cell->update(
      [&](App& app) { return app.read_entity(terminal).terminal().process_info().pid_getter().fallback_pid(); });
  ASSERT_TRUE(pid);
  cell->update([&](App&) { auto gone = std::move(terminal); });
  platform->run_until_parked();
  EXPECT_NE(::kill(*pid, 0), 0) << "the child is gone with the entity";
}

}  // namespace
}  // namespace qz_terminal_core
