#include "theme/fonts.h"

#include <string>

#include "util/utf8.h"

namespace qz_theme {

FontFamilyCell& mono_font_state_cell() {
  static FontFamilyCell cell(duve::SharedString::from_static(kDefaultMonoFamily));
  return cell;
}

FontFamilyCell& terminal_font_state_cell() {
  static FontFamilyCell cell(duve::SharedString::from_static(kDefaultTerminalFamily));
  return cell;
}

void set_font_family(FontFamilyCell& cell, std::string_view requested, std::string_view default_family) {
  std::string_view trimmed = util::utf8::trim_whitespace(requested);
  cell.set(duve::SharedString(std::string(trimmed.empty() ? default_family : trimmed)));
}

duve::SharedString mono_font_family() { return mono_font_state_cell().get(); }
duve::SharedString terminal_font_family() { return terminal_font_state_cell().get(); }

const duve::FontFallbacks& mono_font_fallbacks() {
  static const duve::FontFallbacks fallbacks({"SF Mono", "Menlo", "Monaco", "monospace"});
  return fallbacks;
}

Font mono_font() {
  return Font{
      .family = mono_font_family(),
      .features = duve::FontFeatures(),
      .fallbacks = mono_font_fallbacks(),
      .weight = duve::FontWeight::normal(),
      .style = duve::FontStyle::Normal,
  };
}

}  // namespace qz_theme
