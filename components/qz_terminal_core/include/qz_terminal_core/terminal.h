#pragma once
// A terminal: the emulator state fed by a pseudo-terminal's reader thread,
// and everything the terminal view does with it.
//
// `TerminalBuilder::build` runs on a background thread: it waits for a spawn
// permit, completes the child's environment, starts the login shell (or a
// program) on a pseudo-terminal and the "PTY reader" thread. The UI thread
// then makes the `Terminal` from the builder and owns it: every method below
// runs on the UI thread and takes the emulator lock only briefly. The UI
// framework's entity wraps a `Terminal` and implements `TerminalHost` (events
// to subscribers, redraws, the clipboard); its event task drains
// `take_event_receiver()` in batches (see `EventBatch`) and hands each batch
// to `process_events`.
//
// Dropping a `Terminal` kills its foreground process, shuts the reader thread
// down (which hangs up the session) and joins it.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "qz_terminal_core/event_queue.h"
#include "qz_terminal_core/mappings/keys.h"
#include "qz_terminal_core/mappings/mouse.h"
#include "qz_terminal_core/pty_event_loop.h"
#include "qz_terminal_core/pty_info.h"
#include "qz_terminal_core/recent_lines.h"
#include "qz_terminal_core/shared_term.h"
#include "qz_terminal_core/shell.h"
#include "qz_terminal_core/spawn_supervisor.h"
#include "qz_terminal_core/term/regex.h"
#include "qz_terminal_core/terminal_bounds.h"
#include "qz_terminal_core/terminal_hyperlinks.h"
#include "scheduler/executor.h"
#include "scheduler/task.h"
#include "util/error.h"

namespace qz_terminal_core {

// The `Terminal`'s own events for the view.
namespace terminal_event {
struct TitleChanged {};
struct WorkingDirectoryChanged {};
struct ChildExited {
  int status;  // raw wait status
};
struct CloseTerminal {};
struct Bell {};
struct Wakeup {};
struct BlinkChanged {
  bool blinking;
};
struct SelectionsChanged {};
struct Open {
  NavigationTarget target;
};
}  // namespace terminal_event

using Event = std::variant<terminal_event::TitleChanged, terminal_event::WorkingDirectoryChanged,
                           terminal_event::ChildExited, terminal_event::CloseTerminal, terminal_event::Bell,
                           terminal_event::Wakeup, terminal_event::BlinkChanged, terminal_event::SelectionsChanged,
                           terminal_event::Open>;

// What the terminal needs from the UI around it.
class TerminalHost {
 public:
  virtual ~TerminalHost() = default;
  virtual void emit(Event event) = 0;
  // Redraw whatever shows the terminal.
  virtual void notify() = 0;
  virtual void write_to_clipboard(std::string text) = 0;
  virtual std::optional<std::string> read_from_clipboard() = 0;
};

struct TerminalError {
  std::optional<std::filesystem::path> directory;
  std::optional<std::string> program;
  std::optional<std::vector<std::string>> args;
  std::optional<std::string> title_override;
  util::Error source;
  std::string to_string() const;
};

struct TerminalOptions {
  std::optional<std::filesystem::path> working_directory;
  Shell shell;
  std::map<std::string, std::string> env;
  bool cursor_blinking = false;
  bool disable_alternate_scroll = false;
  std::optional<size_t> max_scroll_history_lines;
  std::vector<std::string> path_hyperlink_regexes;
  uint64_t path_hyperlink_timeout_ms = 500;
  TerminalBounds bounds;
  uint64_t window_id = 0;
  uint64_t spawn_attempt_id = 0;
  std::string program_version = "0.1.0";
  // Paths only open when they lie inside it (the terminal's worktree).
  std::optional<std::filesystem::path> workspace_root;
};

// The environment a terminal child gets on top of the application's: SHLVL
// dropped, LANG when nothing valid is inherited, the terminal's identity.
std::map<std::string, std::string> complete_env(std::map<std::string, std::string> env,
                                                const std::string& program_version);

extern std::atomic<uint64_t> NEXT_TERMINAL_SPAWN_ATTEMPT_ID;
bool cursor_debug_enabled();

class Terminal;

class TerminalBuilder {
 public:
  // The whole spawn as a task on the background executor: waits for a
  // permit (holding no thread), completes the environment, opens the
  // pseudo-terminal. The permit is returned whatever the outcome; a task
  // dropped while it waits gives up its place.
  using Built = std::expected<TerminalBuilder, TerminalError>;
  static scheduler::Task<Built> build_async(TerminalOptions options, scheduler::BackgroundExecutor executor,
                                            SpawnSupervisor& supervisor = SpawnSupervisor::global());
  // The same, blocking the calling (background) thread while it waits.
  static std::expected<TerminalBuilder, TerminalError> build(TerminalOptions options,
                                                             SpawnSupervisor& supervisor = SpawnSupervisor::global());
  // Opens the pseudo-terminal and starts the reader; `options.env` must be
  // complete already.
  static std::expected<TerminalBuilder, TerminalError> spawn_pty(TerminalOptions options);
  // A terminal without process that shows what is fed to it.
  static TerminalBuilder display_only(const TerminalOptions& options);

  TerminalBuilder(TerminalBuilder&&) = default;
  TerminalBuilder& operator=(TerminalBuilder&&) = default;
  ~TerminalBuilder();

  uint64_t spawn_attempt_id() const { return options_.spawn_attempt_id; }

 private:
  friend class Terminal;
  TerminalBuilder() = default;

  TerminalOptions options_;
  term::Config config_;
  std::shared_ptr<SharedTerm> term_;
  std::optional<Notifier> notifier_;
  std::thread reader_;
  std::optional<TerminalEventReceiver> events_;
  std::shared_ptr<PtyProcessInfo> process_info_;
  std::shared_ptr<const RegexSearches> regex_searches_;
};

// One batch of queue items: closes at the limit or on an item the program
// waits for.
struct EventBatch {
  std::vector<QueuedTerminalEvent> items;
  size_t limit = 128;
  // Adds an item; true when the batch must be processed now.
  bool add(QueuedTerminalEvent item) {
    bool urgent = ends_batch(item);
    items.push_back(std::move(item));
    return urgent || items.size() >= limit;
  }
};

// A positioned copy of one cell, as the view renders it.
struct IndexedCell {
  term::Point point;
  term::Cell cell;
  std::optional<term::CellExtra> extra;
  bool operator==(const IndexedCell& o) const {
    return point == o.point && cell.same_visible(o.cell) && extra == o.extra;
  }
};

struct RenderableCursor {
  term::Point point;
  term::CursorShape shape = term::CursorShape::Block;
  char32_t c = U' ';
};

struct TerminalContent {
  std::vector<IndexedCell> cells;
  uint32_t mode = 0;
  size_t display_offset = 0;
  RenderableCursor cursor;
  std::optional<term::SelectionRange> selection;
  std::optional<std::string> selection_text;
  uint64_t cells_generation = 0;
  uint64_t cursor_generation = 0;
  uint64_t selection_generation = 0;
  uint64_t hover_generation = 0;
  bool scrolled_to_bottom = true;
  bool scrolled_to_top = false;
  TerminalBounds bounds;
};

struct HoveredLink {
  std::string text;
  term::Point start;
  term::Point end;
  uint64_t generation = 0;
};

struct GridPointAndSide {
  term::Point point;
  term::Side side = term::Side::Left;
};

struct PointerEvent {
  float x = 0;
  float y = 0;
  mappings::MouseButton button = mappings::MouseButton::Left;
  // For moves: the button held, if any.
  std::optional<mappings::MouseButton> held;
  mappings::Modifiers modifiers;
  uint32_t click_count = 1;
};

struct WheelEvent {
  enum class Phase : uint8_t { Started, Moved, Ended };
  float x = 0;
  float y = 0;
  float delta_y = 0;
  bool delta_in_lines = false;
  mappings::Modifiers modifiers;
  Phase phase = Phase::Moved;
};

struct StyledCell {
  std::string text;
  std::array<uint8_t, 4> fg{};
  std::array<uint8_t, 4> bg{};
  uint8_t style = 0;  // bold 1, italic 2, dim 4, underlined 8, struck out 16
};
using StyledLine = std::vector<StyledCell>;

class Terminal {
 public:
  explicit Terminal(TerminalBuilder&& builder);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The queue the event task drains (once; nothing for display-only ones).
  std::optional<TerminalEventReceiver> take_event_receiver() { return std::exchange(events_, std::nullopt); }
  // The batch window: 16 ms while visible, 200 ms while hidden.
  std::chrono::milliseconds batch_window() const;
  void process_events(std::span<QueuedTerminalEvent> items, TerminalHost& host);

  void set_visible(bool visible) { visible_ = visible; }
  bool visible() const { return visible_; }
  void set_notify_when_hidden(bool on) { notify_when_hidden_ = on; }
  uint64_t wakeup_count() const { return wakeup_count_; }
  uint64_t content_generation() const { return content_generation_; }

  void set_size(const TerminalBounds& bounds);
  const TerminalBounds& last_bounds() const { return last_bounds_; }

  // Grid operations.
  void sync();
  const TerminalContent& last_content() const { return last_content_; }
  std::string get_content() const;
  std::string title() const;
  std::optional<GridPointAndSide> event_to_grid_and_side(float x, float y) const;
  void mouse_down(const PointerEvent& event, TerminalHost& host);
  void mouse_drag(const PointerEvent& event, const TerminalBounds& element_bounds, TerminalHost& host);
  void mouse_up(const PointerEvent& event, TerminalHost& host);
  void mouse_move(const PointerEvent& event, TerminalHost& host);
  void clear_selection(TerminalHost& host);
  void scroll_to_bottom();
  const std::optional<HoveredLink>& hovered_link() const { return hovered_; }

  // Search: `find_matches` runs on a background thread over the shared
  // state, in bounded steps (the lock is released between them).
  static std::vector<term::SelectionRange> find_matches(const std::shared_ptr<SharedTerm>& term, term::Regex regex,
                                                        const std::atomic<bool>* cancelled = nullptr);
  const std::shared_ptr<SharedTerm>& shared_term() const { return term_; }
  void set_matches(std::vector<term::SelectionRange> matches) { matches_ = std::move(matches); }
  void activate_match(size_t index);

  // Input.
  bool try_keystroke(const mappings::Keystroke& keystroke, bool option_as_meta);
  void paste(std::string_view text);
  void scroll_wheel(const WheelEvent& event, float multiplier);
  bool try_modifiers_change(const mappings::Modifiers& modifiers, float pointer_x, float pointer_y,
                            TerminalHost& host);
  // Raw input for the program (typed text from the view's text input).
  void input(std::string bytes);
  // Display-only terminals: shows output as if a program had written it.
  void feed_display(std::string_view bytes);

  // Process information.
  std::optional<std::filesystem::path> working_directory() const;
  void kill_pty_process();
  const PtyProcessInfo& process_info() const { return *process_info_; }

  // Hyperlinks.
  std::optional<NavigationTarget> detect_navigation_target(uint32_t column, int32_t line) const;

  // Recent lines.
  void refresh_recent_lines_if_needed();
  RecentLinesSnapshot recent_non_empty_lines(size_t n);
  std::vector<StyledLine> last_n_styled_lines(size_t n) const;

 private:
  void write_to_pty(std::string bytes);
  void write_reply(std::string bytes);
  uint32_t mode() const;
  GridPointAndSide clamped_grid_point(float x, float y) const;

  TerminalOptions options_;
  std::shared_ptr<SharedTerm> term_;
  std::optional<Notifier> notifier_;
  std::thread reader_;
  std::optional<TerminalEventReceiver> events_;
  std::shared_ptr<PtyProcessInfo> process_info_;
  std::shared_ptr<const RegexSearches> regex_searches_;

  TerminalContent last_content_;
  TerminalBounds last_bounds_;
  std::string working_directory_text_;
  std::optional<std::string> title_;
  std::optional<std::string> process_label_;
  uint64_t wakeup_count_ = 0;
  uint64_t content_generation_ = 0;
  bool visible_ = true;
  bool notify_when_hidden_ = false;
  bool resize_clamp_logged_ = false;

  // Interaction.
  bool selecting_ = false;
  std::optional<term::Point> last_selection_point_;
  struct Click {
    std::chrono::steady_clock::time_point at;
    term::Point point;
    uint32_t count = 1;
  };
  std::optional<Click> last_click_;
  std::optional<NavigationTarget> pending_navigation_;
  std::optional<HoveredLink> hovered_;
  uint64_t hover_generation_ = 0;
  struct HoverCheck {
    float x;
    float y;
    std::chrono::steady_clock::time_point at;
    term::Point cell;
  };
  std::optional<HoverCheck> last_hover_check_;
  float scroll_accumulator_ = 0;
  std::vector<term::SelectionRange> matches_;

  std::mutex recent_mutex_;
  RecentTerminalLines recent_lines_;
};

}  // namespace qz_terminal_core
