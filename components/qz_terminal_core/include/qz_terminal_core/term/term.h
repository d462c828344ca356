#pragma once
// The terminal emulator state: an xterm-256color parser feeding a grid.
//
// `Term` parses program output (`advance`), keeps the primary screen with its
// scrollback and the alternate screen, the cursor, the modes, the colours a
// program set, the selection and the viewport's scroll position, and raises
// `TermEvent`s (titles, bells, replies to queries) to its listener.
//
// It is not thread-safe: the owner guards it with one lock, taken by the
// reader thread while it parses and by the UI thread while it reads.
//
//   term::NullListener events;
//   term::Term t(term::Config{}, {.columns = 80, .lines = 24}, events);
//   t.advance("\x1b[1mhello\r\n");
//   t.grid().row(0)[0].c;  // U'h'

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz_terminal_core/term/cell.h"
#include "qz_terminal_core/term/config.h"
#include "qz_terminal_core/term/event.h"
#include "qz_terminal_core/term/grid.h"
#include "qz_terminal_core/term/mode.h"
#include "qz_terminal_core/term/selection.h"

namespace qz_terminal_core::term {

class Parser;

// Scrolling the viewport through the history.
struct Scroll {
  enum class Kind : uint8_t { Delta, Top, Bottom, PageUp, PageDown };
  Kind kind = Kind::Delta;
  int32_t lines = 0;  // for Delta: positive shows older output
  static Scroll delta(int32_t n) { return {Kind::Delta, n}; }
  static Scroll bottom() { return {Kind::Bottom, 0}; }
  static Scroll top() { return {Kind::Top, 0}; }
};

class Term {
 public:
  Term(const Config& config, GridSize size, EventListener& listener);
  ~Term();
  Term(const Term&) = delete;
  Term& operator=(const Term&) = delete;

  // Parses program output. Sequences may be split anywhere between calls.
  void advance(std::string_view bytes);

  const Config& config() const { return config_; }
  // The grid shown now (the alternate one while a full-screen program runs).
  const Grid& grid() const { return *active_; }
  Grid& grid() { return *active_; }
  uint16_t columns() const { return active_->columns(); }
  uint16_t screen_lines() const { return active_->screen_lines(); }
  uint32_t mode() const { return mode_; }
  // Sets or clears a DEC private mode by number (as DECSET/DECRST would).
  void set_private_mode(uint16_t number, bool on);

  Point cursor_point() const { return cursor_.point; }
  // The style the program chose (DECSCUSR), else the configured default.
  CursorStyle cursor_style() const { return cursor_style_.value_or(config_.default_cursor_style); }

  size_t display_offset() const { return display_offset_; }
  void scroll_display(Scroll scroll);

  // Resizes both screens; the primary one reflows soft-wrapped lines.
  void resize(GridSize size);

  // The colour a program set for a slot (OSC 4/10/11/12), if any.
  std::optional<Rgb> color(size_t slot) const { return slot < kColorSlots ? colors_[slot] : std::nullopt; }

  // Selection.
  const std::optional<Selection>& selection() const { return selection_; }
  void start_selection(SelectionType type, Point point, Side side);
  void update_selection(Point point, Side side);
  void set_selection(std::optional<Selection> selection) { selection_ = std::move(selection); }
  void clear_selection() { selection_.reset(); }
  std::optional<SelectionRange> selection_range() const;
  std::optional<std::string> selection_to_string() const;
  // Text of the cells from `start` to `end` inclusive; soft-wrapped rows are
  // joined, hard breaks become "\n", trailing blanks of each line dropped.
  std::string bounds_to_string(Point start, Point end) const;

  bool is_semantic_escape_char(char32_t c) const;
  // First and last row of the soft-wrapped line holding `line`, at most
  // `max_rows` away (a program can print one line of any length).
  int32_t line_search_left(int32_t line, int32_t max_rows = INT32_MAX) const;
  int32_t line_search_right(int32_t line, int32_t max_rows = INT32_MAX) const;
  // Word boundaries around a point (for double-click selection).
  Point semantic_search_left(Point p) const;
  Point semantic_search_right(Point p) const;

  // Increases whenever rows are rearranged other than by scrolling (resize,
  // screen switch, clearing the history), so that work spread over several
  // lock holds can tell that its line numbers went stale.
  uint64_t layout_epoch() const { return layout_epoch_; }

  // Handlers the parser calls (public for the parser only).
  void print(char32_t c);
  void print_ascii(const char* text, size_t length);
  void execute(uint8_t byte);
  void esc_dispatch(std::string_view intermediates, uint8_t final_byte);
  struct CsiParams;
  void csi_dispatch(const CsiParams& params, std::string_view intermediates, uint8_t final_byte);
  void osc_dispatch(std::string_view data, bool bel_terminated);

 private:
  struct Charsets {
    std::array<bool, 4> line_drawing{};  // G0..G3: DEC special graphics or ASCII
    uint8_t active = 0;
  };
  struct CursorState {
    Point point;
    Cell tmpl;
    CellExtra tmpl_extra;  // hyperlink and underline colour of new cells
    bool input_needs_wrap = false;
    Charsets charsets;
    bool origin = false;
  };

  void write_cell(char32_t c, int width);
  void wrapline();
  void linefeed();
  void reverse_index();
  void carriage_return();
  void scroll_up_region(size_t count);
  void scroll_down_region(size_t count);
  void goto_point(int32_t line, int32_t column);
  void goto_line(int32_t line);
  void goto_column(int32_t column);
  void clear_line_range(int32_t line, uint32_t from, uint32_t to);
  void clear_screen(int mode);
  void clear_line(int mode);
  void insert_blank(size_t count);
  void delete_chars(size_t count);
  void erase_chars(size_t count);
  void insert_lines(size_t count);
  void delete_lines(size_t count);
  void put_tab(int count);
  void move_backward_tabs(int count);
  void set_mode(const CsiParams& params, bool private_mode, bool on);
  void set_private_mode_number(uint16_t number, bool on);
  void set_ansi_mode_number(uint16_t number, bool on);
  void report_mode(uint16_t number, bool private_mode);
  void terminal_attribute(const CsiParams& params);
  void swap_alt(bool save_cursor, bool clear);
  void save_cursor();
  void restore_cursor();
  void reset_state();
  void device_status(int kind);
  void window_op(const CsiParams& params);
  void set_scrolling_region(int top, int bottom);
  void set_title(std::string title);
  void handle_osc_color(std::string_view data, bool bel_terminated);
  void handle_osc_clipboard(std::string_view data, bool bel_terminated);
  void handle_osc_hyperlink(std::string_view data);
  void reply(std::string text);
  Cell blank_cell() const;
  void invalidate_selection_on(int32_t line);
  void clamp_display_offset();
  void on_history_push(size_t count);
  void resize_primary(GridSize size);
  void resize_alt(GridSize size);
  Point point_after_side(Point p, Side side, bool is_start) const;

  Config config_;
  EventListener& listener_;
  std::unique_ptr<Parser> parser_;
  Grid primary_;
  Grid alt_;
  Grid* active_;
  uint32_t mode_ = mode::kDefault;
  CursorState cursor_;
  CursorState saved_primary_;
  CursorState saved_alt_;
  std::optional<CursorStyle> cursor_style_;
  uint16_t scroll_top_ = 0;
  uint16_t scroll_bottom_ = 0;  // exclusive
  std::vector<bool> tabs_;
  std::array<std::optional<Rgb>, kColorSlots> colors_{};
  std::optional<Selection> selection_;
  size_t display_offset_ = 0;
  char32_t last_printed_ = 0;
  std::vector<std::string> title_stack_;
  std::string title_;
  uint64_t layout_epoch_ = 0;
  std::vector<char32_t> semantic_chars_;
};

}  // namespace qz_terminal_core::term
