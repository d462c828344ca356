#include "settings/app_settings.h"

namespace qz_settings {
namespace {

ToolPreset preset(std::string name, std::string command, std::vector<std::string> args = {}) {
  return ToolPreset{std::move(name), std::move(command), std::move(args), {}};
}

constexpr std::array<std::string_view, 57> kLoadingIndicatorLabels{
    "Spinner", "Arrow", "Double Arrow", "DQPB", "Rolling Line", "Simple Dots", "Simple Dots Scrolling", "Arc",
    "Balloon", "Circle Halves", "Circle Quarters", "Point", "Square Corners", "Toggle", "Triangle",
    "Grow Horizontal", "Grow Vertical", "Noise", "Dots", "Dots 2", "Dots 3", "Dots 4", "Dots 5", "Dots 6", "Dots 7",
    "Dots 8", "Dots 9", "Dots 10", "Dots 11", "Dots 12", "Dots 13", "Dots 14", "Dots Circle", "Sand", "Bounce",
    "Wave", "Scan", "Rain", "Pulse", "Snake", "Sparkle", "Cascade", "Columns", "Orbit", "Breathe", "Wave Rows",
    "Checkerboard", "Helix", "Fill Sweep", "Diag Swipe", "Hearts", "Clock", "Earth", "Moon", "Speaker", "Weather",
    "Spinner Large"};

}  // namespace

ToolPresets builtin_tool_presets() {
  return {
      {"claude", preset("Claude Code", "claude")},
      {"codex", preset("Codex", "codex")},
      {"antigravity", preset("Antigravity", "agy")},
      {"hermes", preset("Hermes", "hermes", {"--tui"})},
      {"gemini", preset("Gemini Legacy", "gemini")},
      {"opencode", preset("OpenCode", "opencode")},
      {"copilot", preset("Copilot", "copilot")},
      {"pi", preset("Pi", "pi")},
      {"omp", preset("Oh My Pi", "omp")},
      {"grok", preset("Grok", "grok")},
      {"factory", preset("Factory Droid", "droid")},
      {"cursor", preset("Cursor", "cursor-agent")},
      {"terminal", preset("Terminal", "")},
  };
}

std::string default_mono_font_family() { return "Lilex"; }
std::string default_terminal_font_family() { return "Lilex Nerd Font"; }
std::string default_terminal_color_scheme() { return "vscode"; }
std::string default_right_panel_tab() { return "changes"; }
std::string default_right_panel_layout_mode() { return "stacked"; }
std::string default_window_state() { return "Windowed"; }

std::string_view loading_indicator_label(LoadingIndicatorStyle style) {
  return kLoadingIndicatorLabels[enum_index(style)];
}

AppSettings AppSettings::default_document() {
  AppSettings s;
  s.default_tool = "claude";
  s.tools = builtin_tool_presets();
  s.default_add_action = DefaultAddAction::Quorvex;
  s.migrated_system_notifications = true;
  s.migrated_sidebar_layout_to_global = true;
  s.migrated_live_edits_visibility = true;
  s.migrated_live_edits_default_off = true;
  return s;
}

}  // namespace qz_settings
