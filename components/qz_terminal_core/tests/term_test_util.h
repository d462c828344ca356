#pragma once
// A small emulator fixture for the tests: feeds bytes and reads the screen.

#include <string>
#include <string_view>
#include <vector>

#include "qz_terminal_core/term/term.h"
#include "util/utf8.h"

namespace qz_terminal_core::term {

class RecordingListener : public EventListener {
 public:
  void send_event(TermEvent event) override { events.push_back(std::move(event)); }
  // The text of every PtyWrite so far, concatenated.
  std::string replies() const {
    std::string out;
    for (const auto& e : events) {
      if (auto* w = std::get_if<event::PtyWrite>(&e)) out += w->text;
    }
    return out;
  }
  std::vector<TermEvent> events;
};

struct TestTerm {
  explicit TestTerm(uint16_t columns, uint16_t lines, Config config = {})
      : term(config, GridSize{columns, lines}, listener) {}

  void feed(std::string_view bytes) { term.advance(bytes); }

  // One row's text: spacer cells skipped, trailing blanks kept off.
  std::string row_text(int32_t line) const {
    const Row& row = term.grid().row(line);
    std::string out;
    for (const Cell& cell : row.cells) {
      if (cell.has_flag(flags::kWideCharSpacer) || cell.has_flag(flags::kLeadingWideCharSpacer)) continue;
      util::utf8::append(out, cell.c);
      if (const CellExtra* extra = row.extra(cell)) {
        for (char32_t z : extra->zerowidth) util::utf8::append(out, z);
      }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }

  // Every screen row followed by "\n".
  std::string screen_text() const {
    std::string out;
    for (int32_t l = 0; l < term.screen_lines(); ++l) out += row_text(l) + "\n";
    while (out.size() >= 2 && out.ends_with("\n\n")) out.pop_back();
    return out;
  }

  // History and screen, oldest first, one row per line.
  std::string all_text() const {
    std::string out;
    for (int32_t l = term.grid().topmost_line(); l <= term.grid().bottommost_line(); ++l) out += row_text(l) + "\n";
    while (out.size() >= 2 && out.ends_with("\n\n")) out.pop_back();
    return out;
  }

  const Cell& cell(int32_t line, uint32_t column) const { return term.grid().cell({line, column}); }

  RecordingListener listener;
  Term term;
};

}  // namespace qz_terminal_core::term
