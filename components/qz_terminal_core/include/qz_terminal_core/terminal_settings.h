#pragma once
// Terminal preferences the terminal view reads, initialised once per process,
// and the names of the terminal's actions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz_terminal_core {

struct TerminalSettings {
  size_t max_scroll_history_lines = 10000;
  std::vector<std::string> path_hyperlink_regexes;
  uint64_t path_hyperlink_timeout_ms = 500;
  float font_size = 13.0f;
  float line_height = 17.0f;
  float scroll_multiplier = 3.0f;
  float padding = 0.0f;
  bool copy_on_select = false;
  bool keep_selection_on_copy = true;
};

// GLOBAL_SETTINGS: created on first use, race-free.
const TerminalSettings& global_settings();

// Data-less actions the terminal view binds.
inline constexpr std::string_view kCopyAction = "terminal::Copy";
inline constexpr std::string_view kPasteAction = "terminal::Paste";

}  // namespace qz_terminal_core
