// The terminal as the view drives it: display-only terminals for the grid
// operations, a real shell for the whole path from spawn to exit.

#include "qz_terminal_core/terminal.h"
#include "qz_terminal_core/terminal_settings.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "util/testing/temp_dir.h"

namespace qz_terminal_core {
namespace {

using namespace std::chrono_literals;
using term::Point;

class FakeHost : public TerminalHost {
 public:
  void emit(Event event) override { events.push_back(std::move(event)); }
  void notify() override { ++notifications; }
  void write_to_clipboard(std::string text) override { clipboard = std::move(text); }
  std::optional<std::string> read_from_clipboard() override { return clipboard; }

  template <class T>
  int count() const {
    int n = 0;
    for (const auto& e : events) n += std::holds_alternative<T>(e) ? 1 : 0;
    return n;
  }

  std::vector<Event> events;
  int notifications = 0;
  std::optional<std::string> clipboard;
};

TerminalOptions small_options(uint16_t columns = 20, uint16_t lines = 5) {
  TerminalOptions o;
  o.bounds = {0, 0, columns * 8.0f, lines * 16.0f, 8, 16};
  return o;
}

void show(Terminal& t, std::string_view output) {
  t.feed_display(output);
  t.sync();
}

PointerEvent at_cell(uint32_t column, int32_t line, uint32_t clicks = 1) {
  PointerEvent e;
  e.x = column * 8.0f + 2;
  e.y = line * 16.0f + 8;
  e.click_count = clicks;
  return e;
}

TEST(TerminalBounds, GridRule) {
  struct Case {
    TerminalBounds b;
    uint16_t columns;
    uint16_t lines;
    uint16_t pixel_width;
  };
  const Case cases[] = {
      {{0, 0, 640, 384, 8, 16}, 80, 24, 640},
      {{0, 0, -5, 10, 8, 16}, 2, 1, 16},
      {{0, 0, 5000, 100, 2, 16}, 1000, 6, 2000},
      {{0, 0, 100, 100, 0.5f, 16}, 200, 6, 200},
      {{0, 0, 90000, 100, 300, 16}, 300, 6, 65535},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.b.columns(), c.columns);
    EXPECT_EQ(c.b.lines(), c.lines);
    EXPECT_EQ(c.b.window_size().pixel_width(), c.pixel_width);
  }
}

TEST(Terminal, EnvironmentIsCompleted) {
  ::setenv("LANG", "C.UTF-8", 1);
  auto env = complete_env({{"TERM", "dumb"}, {"SHLVL", "3"}, {"X", "1"}}, "9.9");
  EXPECT_EQ(env["TERM"], "xterm-256color");
  EXPECT_EQ(env["COLORTERM"], "truecolor");
  EXPECT_EQ(env["TERM_PROGRAM"], "Quorvex");
  EXPECT_EQ(env["TERM_PROGRAM_VERSION"], "9.9");
  EXPECT_EQ(env["COLORFGBG"], "15;0");
  EXPECT_FALSE(env.contains("SHLVL"));
  EXPECT_FALSE(env.contains("LANG"));  // a valid inherited LANG is inherited
  ::unsetenv("LANG");
  auto fallback = complete_env({}, "1");
  EXPECT_TRUE(fallback["LANG"] == "en_US.UTF-8" || fallback["LANG"] == "C.UTF-8");
  EXPECT_EQ(complete_env({{"LANG", "de_DE.UTF-8"}}, "1")["LANG"], "de_DE.UTF-8");
}

TEST(Terminal, ContentAndTitle) {
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, "a  \r\nb");
  EXPECT_EQ(t.get_content(), "a\nb\n\n\n");
  EXPECT_EQ(t.title(), "Terminal");
  FakeHost host;
  std::vector<QueuedTerminalEvent> items{term::TermEvent(term::event::Title{"vim"})};
  t.process_events(items, host);
  EXPECT_EQ(t.title(), "vim");
  EXPECT_EQ(host.count<terminal_event::TitleChanged>(), 1);
  t.process_events(items, host);  // same title: nothing
  EXPECT_EQ(host.count<terminal_event::TitleChanged>(), 1);
  std::vector<QueuedTerminalEvent> reset{term::TermEvent(term::event::ResetTitle{})};
  t.process_events(reset, host);
  t.process_events(reset, host);
  EXPECT_EQ(host.count<terminal_event::TitleChanged>(), 2);
}

TEST(Terminal, BatchesEmitWakeupAndBellOnlyWhenWanted) {
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, "");
  FakeHost host;
  std::vector<QueuedTerminalEvent> batch{term::TermEvent(term::event::Bell{}), CoalescedWakeup{},
                                         term::TermEvent(term::event::Wakeup{}), CoalescedWakeup{}};
  t.process_events(batch, host);
  EXPECT_EQ(host.count<terminal_event::Wakeup>(), 1);
  EXPECT_EQ(host.count<terminal_event::Bell>(), 1);
  t.set_visible(false);
  EXPECT_EQ(t.batch_window(), 200ms);
  uint64_t before = t.wakeup_count();
  t.process_events(batch, host);
  EXPECT_EQ(host.count<terminal_event::Wakeup>(), 1);
  EXPECT_EQ(host.count<terminal_event::Bell>(), 1);
  EXPECT_EQ(t.wakeup_count(), before + 1);
  EXPECT_EQ(host.notifications, 2);
}

TEST(Terminal, ChildExitEvents) {
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, "");
  FakeHost host;
  std::vector<QueuedTerminalEvent> ok{term::TermEvent(term::event::ChildExit{0})};
  t.process_events(ok, host);
  ASSERT_EQ(host.events.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<terminal_event::ChildExited>(host.events[0]));
  EXPECT_TRUE(std::holds_alternative<terminal_event::CloseTerminal>(host.events[1]));
  host.events.clear();
  std::vector<QueuedTerminalEvent> killed{term::TermEvent(term::event::ChildExit{SIGKILL})};
  t.process_events(killed, host);
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<terminal_event::ChildExited>(host.events[0]));
}

TEST(Terminal, ClipboardGoesThroughTheHost) {
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, "");
  FakeHost host;
  std::vector<QueuedTerminalEvent> items{term::TermEvent(term::event::ClipboardStore{term::ClipboardKind::Clipboard, "x"})};
  t.process_events(items, host);
  EXPECT_EQ(host.clipboard, "x");
}

TEST(Terminal, SelectionByClickCount) {
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, "foo bar-baz qux\r\nline two");
  FakeHost host;
  struct Case {
    uint32_t clicks;
    Point point;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {2, {0, 5}, "bar-baz"},
      {3, {0, 5}, "foo bar-baz qux\n"},
      {4, {1, 1}, "line two\n"},
      {1, {0, 5}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clicks);
    t.mouse_down(at_cell(c.point.column, c.point.line, c.clicks), host);
    t.mouse_up(at_cell(c.point.column, c.point.line, c.clicks), host);
    t.sync();
    EXPECT_EQ(t.last_content().selection_text, c.text);
  }
  // Dragging extends a simple selection; shift-click moves its end.
  t.mouse_down(at_cell(0, 0), host);
  PointerEvent drag = at_cell(2, 0);
  drag.x += 4;  // the right half of the cell
  drag.held = mappings::MouseButton::Left;
  t.mouse_drag(drag, t.last_bounds(), host);
  t.sync();
  EXPECT_EQ(t.last_content().selection_text, "foo");
  PointerEvent shift = at_cell(6, 0);
  shift.x += 4;
  shift.modifiers.shift = true;
  t.mouse_down(shift, host);
  t.sync();
  EXPECT_EQ(t.last_content().selection_text, "foo bar");
  EXPECT_GE(host.count<terminal_event::SelectionsChanged>(), 5);
}

TEST(Terminal, MouseReportingWinsOverSelection) {
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, "\x1b[?1000h\x1b[?1006hhello");
  FakeHost host;
  t.mouse_down(at_cell(1, 0), host);
  t.sync();
  EXPECT_FALSE(t.last_content().selection);
  // Shift always selects.
  PointerEvent shift = at_cell(1, 0);
  shift.modifiers.shift = true;
  t.mouse_down(shift, host);
  EXPECT_EQ(host.count<terminal_event::SelectionsChanged>(), 1);
}

TEST(Terminal, PressOutsideTheGridDoesNothing) {
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, "hello");
  FakeHost host;
  PointerEvent outside;
  outside.x = 1000;
  outside.y = 1000;
  t.mouse_down(outside, host);
  EXPECT_TRUE(host.events.empty());
  EXPECT_FALSE(t.event_to_grid_and_side(-1, 0));
  auto below = t.event_to_grid_and_side(10, 16 * 5 - 1);
  ASSERT_TRUE(below);
  EXPECT_EQ(below->point, (Point{4, 1}));
}

TEST(Terminal, DragAboveScrollsHistory) {
  std::string out;
  for (int i = 0; i < 30; ++i) out += "line " + std::to_string(i) + "\r\n";
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, out);
  FakeHost host;
  t.mouse_down(at_cell(0, 2), host);
  PointerEvent drag = at_cell(0, 0);
  drag.held = mappings::MouseButton::Left;
  drag.y = -1;
  t.mouse_drag(drag, t.last_bounds(), host);
  EXPECT_EQ(t.last_content().display_offset, 1u);
  drag.y = -1000;
  t.mouse_drag(drag, t.last_bounds(), host);
  EXPECT_EQ(t.last_content().display_offset, 4u);
}

TEST(Terminal, CommandClickOpensOnlyTheSameSafeLink) {
  util::testing::TempDir dir;
  TerminalOptions options = small_options(40, 3);
  options.workspace_root = dir.path();
  Terminal t(TerminalBuilder::display_only(options));
  show(t, "go https://a.example/x and ssh://evil/ ok");
  FakeHost host;
  auto click = [&](uint32_t down, uint32_t up) {
    PointerEvent d = at_cell(down, 0);
    d.modifiers.platform = true;
    t.mouse_down(d, host);
    PointerEvent u = at_cell(up, 0);
    u.modifiers.platform = true;
    t.mouse_up(u, host);
  };
  click(5, 6);
  ASSERT_EQ(host.count<terminal_event::Open>(), 1);
  click(5, 30);  // released elsewhere
  EXPECT_EQ(host.count<terminal_event::Open>(), 1);
  click(30, 30);  // not an allowed scheme
  EXPECT_EQ(host.count<terminal_event::Open>(), 1);
  t.sync();
  EXPECT_FALSE(t.last_content().selection);
}

TEST(Terminal, HoverShowsTheRealTarget) {
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, "\x1b]8;;https://real.example/\x1b\\https://fake.example/\x1b]8;;\x1b\\");
  FakeHost host;
  t.mouse_move(at_cell(3, 0), host);
  ASSERT_TRUE(t.hovered_link());
  EXPECT_EQ(t.hovered_link()->text, "https://real.example/");
  PointerEvent away;
  away.x = -5;
  t.mouse_move(away, host);
  EXPECT_FALSE(t.hovered_link());
}

TEST(Terminal, SearchAndActivate) {
  std::string out;
  for (int i = 0; i < 40; ++i) out += "row " + std::to_string(i) + "\r\n";
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, out);
  auto matches = Terminal::find_matches(t.shared_term(), *term::Regex::compile("row 1\\d"));
  ASSERT_EQ(matches.size(), 10u);
  t.set_matches(matches);
  t.activate_match(10);  // one past the end: nothing
  t.sync();
  EXPECT_FALSE(t.last_content().selection);
  t.activate_match(3);
  t.sync();
  EXPECT_EQ(t.last_content().selection_text, "row 13");
  EXPECT_GT(t.last_content().display_offset, 0u);
}

TEST(Terminal, SyncOnUnchangedScreenKeepsGenerations) {
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, "abc");
  uint64_t cells = t.last_content().cells_generation;
  uint64_t content = t.content_generation();
  t.sync();
  EXPECT_EQ(t.last_content().cells_generation, cells);
  EXPECT_EQ(t.content_generation(), content);
  t.feed_display("d");
  t.sync();
  EXPECT_GT(t.last_content().cells_generation, cells);
}

TEST(Terminal, RecentLinesAfterSyncAndRefresh) {
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, "first\r\nabcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRS\r\nlast");
  // The sync stored visible rows (one per row, empties included).
  auto snap = t.recent_non_empty_lines(100);
  ASSERT_EQ(snap.lines->size(), 5u);
  EXPECT_EQ((*snap.lines)[1].text, "abcdefghijklmnopqrst");
  // New output: a refresh joins soft-wrapped rows and skips empty lines.
  t.feed_display("\r\nmore");
  snap = t.recent_non_empty_lines(100);
  ASSERT_EQ(snap.lines->size(), 4u);
  EXPECT_EQ((*snap.lines)[1].text, "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ((*snap.lines)[3].text, "more");
  EXPECT_EQ(t.recent_non_empty_lines(0).lines->size(), 0u);
}

TEST(Terminal, StyledLines) {
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, "\x1b[7;1;31mA\x1b[0m\u4e2d");
  auto lines = t.last_n_styled_lines(5);
  ASSERT_EQ(lines.size(), 5u);
  const StyledLine& first = lines[0];
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[0].text, "A");
  EXPECT_EQ(first[0].style & 1, 1);
  // Inverse: the red foreground became the background.
  EXPECT_EQ(first[0].bg[0], 0xCD);
  EXPECT_EQ(first[1].text, "\u4e2d");
  EXPECT_EQ(first.size(), 19u);  // the wide character's spacer is left out
  EXPECT_EQ(t.last_n_styled_lines(0).size(), 0u);
  EXPECT_EQ(t.last_n_styled_lines(2).size(), 2u);
}

TEST(Terminal, ResizeClampsAndKeepsBounds) {
  Terminal t(TerminalBuilder::display_only(small_options()));
  show(t, "hello");
  t.set_size({0, 0, 80, 16 * 600.0f, 8, 16});
  EXPECT_EQ(t.shared_term()->term.screen_lines(), 500);
  EXPECT_EQ(t.last_bounds().lines(), 500);
  t.set_size({0, 0, 1, 1, 8, 16});
  EXPECT_EQ(t.last_bounds().width, 8);
  EXPECT_EQ(t.shared_term()->term.columns(), 2);
}

// ---------------------------------------------------------------- real pty

struct LiveTerminal {
  explicit LiveTerminal(Shell shell, TerminalOptions options = small_options(40, 10)) {
    options.shell = std::move(shell);
    options.env = {{"PS1", "$ "}};
    SpawnSupervisor supervisor(SupervisorSettings{});
    auto built = TerminalBuilder::build(std::move(options), supervisor);
    EXPECT_TRUE(built) << (built ? "" : built.error().to_string());
    terminal.emplace(std::move(*built));
    receiver = terminal->take_event_receiver();
  }

  // Runs the event task's loop until `done` holds or time runs out.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      EventBatch batch{.limit = receiver->batch_limit()};
      auto first = receiver->recv_until(std::min(deadline, std::chrono::steady_clock::now() + 50ms));
      if (first) {
        batch.add(std::move(*first));
        while (auto more = receiver->try_recv()) {
          if (batch.add(std::move(*more))) break;
        }
        terminal->process_events(batch.items, host);
      }
      terminal->sync();
      if (done()) return true;
    }
    return false;
  }
  bool screen_contains(std::string_view text) {
    return pump_until([&] { return terminal->get_content().find(text) != std::string::npos; });
  }

  std::optional<Terminal> terminal;
  std::optional<TerminalEventReceiver> receiver;
  FakeHost host;
};

TEST(TerminalLive, ShellRunsTypedCommandsAndExits) {
  LiveTerminal live(Shell::with_arguments("/bin/sh", {"-i"}));
  ASSERT_TRUE(live.terminal);
  live.terminal->input("echo $TERM-$COLORTERM\r");
  EXPECT_TRUE(live.screen_contains("xterm-256color-truecolor"));
  EXPECT_GT(live.host.count<terminal_event::Wakeup>(), 0);
  live.terminal->input("exit 0\r");
  EXPECT_TRUE(live.pump_until([&] { return live.host.count<terminal_event::CloseTerminal>() == 1; }));
}

TEST(TerminalLive, ColourQueriesAreAnswered) {
  LiveTerminal live(Shell::with_arguments(
      "/bin/sh", {"-c", "stty raw -echo; printf '\\033]11;?\\007'; dd bs=1 count=24 2>/dev/null | od -c | head -2; "
                        "sleep 1"}),
                    small_options(100, 10));
  EXPECT_TRUE(live.screen_contains("r   g   b   :")) << live.terminal->get_content();
}

TEST(TerminalLive, AQueryFloodIsAnsweredWithoutRunawayQueues) {
  // Thousands of colour queries the program never reads answers to: the
  // reader pauses while replies pile up and the terminal stays live.
  LiveTerminal live(Shell::with_arguments(
      "/bin/sh", {"-c", "stty -echo; i=0; while [ $i -lt 3000 ]; do printf '\\033]11;?\\007'; i=$((i+1)); done; echo flood-done; "
                        "sleep 1"}));
  EXPECT_TRUE(live.screen_contains("flood-done")) << live.terminal->get_content();
}

TEST(TerminalLive, BracketedPasteCannotCloseItself) {
  LiveTerminal live(Shell::with_arguments(
      "/bin/sh", {"-c", "stty raw -echo; printf '\\033[?2004h'; dd bs=1 count=20 2>/dev/null | od -An -c; sleep 1"}),
      small_options(100, 10));
  ASSERT_TRUE(live.pump_until([&] { return live.terminal->last_content().mode & term::mode::kBracketedPaste; }));
  live.terminal->paste("a\x1b[201~b");
  // The program sees the opening marker, "a[201~b" without ESC, and the
  // closing marker: exactly one ESC before 201~.
  EXPECT_TRUE(live.screen_contains("a   [   2   0   1   ~   b 033")) << live.terminal->get_content();
}

TEST(TerminalLive, ProcessLabelAndKill) {
  util::testing::TempDir dir;
  TerminalOptions options = small_options(60, 10);
  options.working_directory = dir.path();
  LiveTerminal live(Shell::with_arguments("/bin/sh", {"-c", "exec sleep 30"}), options);
  ASSERT_TRUE(live.pump_until([&] {
    std::vector<QueuedTerminalEvent> none;
    live.terminal->process_events(none, live.host);
    return live.terminal->title().starts_with("sleep");
  }));
  EXPECT_EQ(live.terminal->title(), "sleep \u2014 " + dir.path().filename().string());
  EXPECT_EQ(live.terminal->working_directory(), dir.path());
  live.terminal->kill_pty_process();
  ASSERT_TRUE(live.pump_until([&] { return live.host.count<terminal_event::ChildExited>() == 1; }));
  for (const auto& e : live.host.events) {
    if (auto* exited = std::get_if<terminal_event::ChildExited>(&e)) {
      EXPECT_TRUE(WIFSIGNALED(exited->status));
      EXPECT_EQ(WTERMSIG(exited->status), SIGKILL);
    }
  }
  EXPECT_EQ(live.host.count<terminal_event::CloseTerminal>(), 0);
}

TEST(TerminalLive, DroppingEndsTheSession) {
  LiveTerminal live(Shell::with_arguments("/bin/sh", {"-c", "trap '' HUP; echo up; while :; do sleep 1; done"}));
  ASSERT_TRUE(live.screen_contains("up"));
  auto pid = live.terminal->process_info().pid_getter().fallback_pid();
  ASSERT_TRUE(pid);
  auto start = std::chrono::steady_clock::now();
  live.terminal.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_NE(::kill(*pid, 0), 0);
}

TEST(TerminalLive, SpawnFailureReleasesThePermitAndLowersTheLimit) {
  SpawnSupervisor supervisor(SupervisorSettings{});
  TerminalOptions options = small_options();
  options.shell = Shell::run("/nonexistent/shell");
  auto built = TerminalBuilder::build(options, supervisor);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().program, "/nonexistent/shell");
  EXPECT_NE(built.error().to_string().find("Failed to spawn command"), std::string::npos);
  auto pressure = supervisor.pressure_snapshot();
  EXPECT_EQ(pressure.in_flight, 0u);
  EXPECT_EQ(pressure.limit, 3u);
}

}  // namespace
}  // namespace qz_terminal_core

namespace qz_terminal_core {
namespace {

TEST(TerminalSettings, Defaults) {
  const auto& s = global_settings();
  EXPECT_EQ(s.max_scroll_history_lines, 10000u);
  EXPECT_TRUE(s.path_hyperlink_regexes.empty());
  EXPECT_EQ(s.path_hyperlink_timeout_ms, 500u);
  EXPECT_EQ(&s, &global_settings());
  EXPECT_EQ(kCopyAction, "terminal::Copy");
}

}  // namespace
}  // namespace qz_terminal_core
