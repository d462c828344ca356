// The terminal's life, event processing, resizing and process information.

#include "qz_terminal_core/terminal.h"

#include <sys/wait.h>

#include "qz_terminal_core/mappings/colors.h"
#include "qz_terminal_core/theme_compat.h"
#include "util/log.h"
#include "util/text.h"
#include "util/utf8.h"

namespace qz_terminal_core {

Terminal::Terminal(TerminalBuilder&& b)
    : options_(std::move(b.options_)),
      term_(std::move(b.term_)),
      notifier_(std::move(b.notifier_)),
      reader_(std::move(b.reader_)),
      events_(std::move(b.events_)),
      process_info_(std::move(b.process_info_)),
      regex_searches_(std::move(b.regex_searches_)),
      last_bounds_(options_.bounds) {
  b.notifier_.reset();
  last_content_.bounds = last_bounds_;
}

Terminal::~Terminal() {
  kill_pty_process();
  if (notifier_) notifier_->send(LoopMessage::shutdown());
  if (reader_.joinable()) reader_.join();
}

std::chrono::milliseconds Terminal::batch_window() const {
  return std::chrono::milliseconds(visible_ ? 16 : 200);
}

uint32_t Terminal::mode() const {
  std::lock_guard lock(term_->mutex);
  return term_->term.mode();
}

void Terminal::write_to_pty(std::string bytes) {
  if (bytes.empty() || !notifier_) return;
  notifier_->send(LoopMessage::input(std::move(bytes)));
}

void Terminal::write_reply(std::string bytes) {
  if (bytes.empty() || !notifier_) return;
  notifier_->send(LoopMessage::reply(std::move(bytes)));
}

void Terminal::input(std::string bytes) {
  scroll_to_bottom();
  write_to_pty(std::move(bytes));
}

void Terminal::feed_display(std::string_view bytes) {
  std::lock_guard lock(term_->mutex);
  term_->term.advance(bytes);
  ++content_generation_;
}

void Terminal::set_size(const TerminalBounds& requested) {
  TerminalBounds bounds = requested;
  bounds.width = std::max(bounds.width, bounds.cell_width);
  bounds.height = std::max(bounds.height, bounds.line_height);
  float raw_lines = std::floor(bounds.height / bounds.line_height);
  float raw_columns = std::floor(bounds.width / bounds.cell_width);
  if ((raw_lines > kMaxLines || raw_columns > kMaxColumns) && !resize_clamp_logged_) {
    QZ_WARN(
        "terminal resize clamped raw_lines={} raw_columns={} lines={} columns={} max_lines=500 max_columns=1000 "
        "bounds={}",
        raw_lines, raw_columns, bounds.lines(), bounds.columns(), bounds.debug_string());
    resize_clamp_logged_ = true;
  }
  last_bounds_ = bounds;
  if (notifier_) notifier_->send(LoopMessage::resize(bounds.window_size()));
  std::lock_guard lock(term_->mutex);
  term_->term.resize({bounds.columns(), bounds.lines()});
}

std::string Terminal::title() const {
  if (options_.shell.title_override) return *options_.shell.title_override;
  if (title_) return *title_;
  if (process_label_) return *process_label_;
  return "Terminal";
}

void Terminal::process_events(std::span<QueuedTerminalEvent> items, TerminalHost& host) {
  bool title_changed = false;
  bool new_content = false;
  bool bell = false;
  std::optional<int> child_exit;
  for (auto& item : items) {
    if (std::holds_alternative<CoalescedWakeup>(item)) {
      new_content = true;
      continue;
    }
    auto& e = std::get<term::TermEvent>(item);
    std::visit(
        [&](auto& ev) {
          using T = std::decay_t<decltype(ev)>;
          if constexpr (std::is_same_v<T, term::event::Title>) {
            if (title_ != ev.text) {
              title_ = ev.text;
              title_changed = true;
            }
          } else if constexpr (std::is_same_v<T, term::event::ResetTitle>) {
            if (title_) {
              title_.reset();
              title_changed = true;
            }
          } else if constexpr (std::is_same_v<T, term::event::ClipboardStore>) {
            host.write_to_clipboard(std::move(ev.text));
          } else if constexpr (std::is_same_v<T, term::event::ClipboardLoad>) {
            write_reply(ev.format(host.read_from_clipboard().value_or("")));
          } else if constexpr (std::is_same_v<T, term::event::ColorRequest>) {
            std::optional<term::Rgb> set;
            {
              std::lock_guard lock(term_->mutex);
              set = term_->term.color(ev.index);
            }
            term::Rgb rgb;
            if (set) {
              rgb = *set;
            } else {
              Rgb8 c = hsla_to_rgb(mappings::get_color_at_index(ev.index, active_palette()));
              rgb = {c.r, c.g, c.b};
            }
            write_reply(ev.format(rgb));
          } else if constexpr (std::is_same_v<T, term::event::PtyWrite>) {
            write_reply(std::move(ev.text));
          } else if constexpr (std::is_same_v<T, term::event::TextAreaSizeRequest>) {
            write_reply(ev.format(last_bounds_.window_size()));
          } else if constexpr (std::is_same_v<T, term::event::CursorBlinkingChange>) {
            bool blinking;
            {
              std::lock_guard lock(term_->mutex);
              blinking = term_->term.cursor_style().blinking;
            }
            host.emit(terminal_event::BlinkChanged{blinking});
          } else if constexpr (std::is_same_v<T, term::event::Wakeup>) {
            new_content = true;
          } else if constexpr (std::is_same_v<T, term::event::Bell>) {
            bell = true;
          } else if constexpr (std::is_same_v<T, term::event::ChildExit>) {
            child_exit = ev.status;
          }
        },
        e);
  }

  ProcessSnapshot snap = process_info_->snapshot();
  std::optional<std::string> label;
  if (snap.name) {
    std::string_view name = util::utf8::trim_whitespace(*snap.name);
    if (!name.empty()) {
      std::string cut_name = util::truncate_and_trailoff(name, 25);
      label = cut_name;
      if (snap.cwd && snap.cwd->has_filename()) {
        std::string dir = snap.cwd->filename().string();
        std::string_view trimmed = util::utf8::trim_whitespace(dir);
        if (util::utf8::is_valid(dir) && !trimmed.empty() && dir != "." && dir != "..") {
          label = cut_name + " \u2014 " + util::truncate_and_trailoff(dir, 25);
        }
      }
    }
  }
  if (label != process_label_) {
    process_label_ = std::move(label);
    title_changed = true;
  }
  std::string cwd_text = snap.cwd ? util::utf8::to_valid(snap.cwd->string()) : std::string();
  if (cwd_text != working_directory_text_) {
    working_directory_text_ = std::move(cwd_text);
    host.emit(terminal_event::WorkingDirectoryChanged{});
  }
  const bool wanted = visible_ || notify_when_hidden_;
  if (new_content) {
    ++wakeup_count_;
    if (content_generation_ != UINT64_MAX) ++content_generation_;
    if (wanted) host.emit(terminal_event::Wakeup{});
    host.notify();
  }
  if (title_changed) host.emit(terminal_event::TitleChanged{});
  if (bell && wanted) host.emit(terminal_event::Bell{});
  if (child_exit) {
    ++wakeup_count_;
    if (content_generation_ != UINT64_MAX) ++content_generation_;
    host.emit(terminal_event::ChildExited{*child_exit});
    if (WIFEXITED(*child_exit) && WEXITSTATUS(*child_exit) == 0) host.emit(terminal_event::CloseTerminal{});
  }
}

std::optional<std::filesystem::path> Terminal::working_directory() const { return process_info_->snapshot().cwd; }

void Terminal::kill_pty_process() {
  if (process_info_->kill_foreground()) return;
  // Nothing to signal: end the input so the program sees end of file.
  if (notifier_) write_to_pty(std::string(1, '\x04'));
}

std::optional<NavigationTarget> Terminal::detect_navigation_target(uint32_t column, int32_t line) const {
  std::optional<HyperlinkMatch> match;
  {
    std::lock_guard lock(term_->mutex);
    const term::Term& t = term_->term;
    int32_t top = -static_cast<int32_t>(t.display_offset());
    if (column >= t.columns() || line < top || line >= t.screen_lines()) return std::nullopt;
    match = find_from_grid_point(t, {line, column}, *regex_searches_);
  }
  if (!match) return std::nullopt;
  NavigationTarget target;
  target.text = match->text;
  if (match->kind == HyperlinkMatch::Kind::Url) {
    target.kind = NavigationTarget::Kind::Url;
  } else {
    target.kind = NavigationTarget::Kind::Path;
    target.line = match->line;
    target.column = match->column;
    target.working_directory = process_info_->snapshot().cwd;
  }
  return target;
}

}  // namespace qz_terminal_core
