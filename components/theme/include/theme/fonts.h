#pragma once
// The two user-selectable font families: the monospace family of code, diffs
// and chat code blocks, and the terminal family. The application shell writes
// them from the settings (at start-up and when they change); any thread that
// lays out text reads them.
//
//   qz_theme::set_font_family(qz_theme::mono_font_state_cell(), settings.mono_font, "Lilex");
//   duve::SharedString family = qz_theme::mono_font_family();

#include <optional>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "duve/shared_string.h"
#include "duve/text_style.h"

namespace qz_theme {

inline constexpr std::string_view kDefaultMonoFamily = "Lilex";
inline constexpr std::string_view kDefaultTerminalFamily = "Lilex Nerd Font";

// One family name behind a reader-writer lock.
class FontFamilyCell {
 public:
  explicit FontFamilyCell(duve::SharedString initial) : family_(std::move(initial)) {}

  duve::SharedString get() const {
    std::shared_lock lock(mutex_);
    return family_;
  }
  void set(duve::SharedString family) {
    std::unique_lock lock(mutex_);
    family_ = std::move(family);
  }

 private:
  mutable std::shared_mutex mutex_;
  duve::SharedString family_;
};

FontFamilyCell& mono_font_state_cell();
FontFamilyCell& terminal_font_state_cell();

// Stores the requested family trimmed of Unicode white space, or the default
// when nothing remains.
void set_font_family(FontFamilyCell& cell, std::string_view requested, std::string_view default_family);

duve::SharedString mono_font_family();
duve::SharedString terminal_font_family();
// "SF Mono", "Menlo", "Monaco", "monospace".
const duve::FontFallbacks& mono_font_fallbacks();

// A font request as the text system takes it.
struct Font {
  duve::SharedString family;
  duve::FontFeatures features;
  std::optional<duve::FontFallbacks> fallbacks;
  duve::FontWeight weight = duve::FontWeight::normal();
  duve::FontStyle style = duve::FontStyle::Normal;
};

// The monospace family, no features, the fallbacks above, weight 400, upright.
Font mono_font();

}  // namespace qz_theme
