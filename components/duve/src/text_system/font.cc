#include "duve/text_system/font.h"

#include <fmt/ranges.h>

namespace duve {

void Font::hash_into(FastHasher& h) const {
  h.write_str(family.view());
  auto entries = features.entries();
  h.write_usize(entries.size());
  for (const auto& [tag, value] : entries) {
    h.write_str(tag.view());
    h.write_u32(value);
  }
  h.write_bool(fallbacks.has_value());
  if (fallbacks) {
    auto families = fallbacks->families();
    h.write_usize(families.size());
    for (const auto& f : families) h.write_str(f.view());
  }
  h.write_f32(weight.value);
  h.write_u8(static_cast<uint8_t>(style));
}

Font font_of(const TextStyle& style) {
  return Font{
      .family = style.font_family,
      .features = style.font_features,
      .fallbacks = style.font_fallbacks,
      .weight = style.font_weight,
      .style = style.font_style,
  };
}

TextRun text_run_of(const TextStyle& style, size_t len) {
  return TextRun{
      .len = len,
      .font = font_of(style),
      .color = style.color,
      .background_color = style.background_color,
      .background_border_color = std::nullopt,
      .background_corner_radius = px(0),
      .underline = style.underline,
      .strikethrough = style.strikethrough,
  };
}

}  // namespace duve

fmt::format_context::iterator fmt::formatter<duve::Font>::format(const duve::Font& font,
                                                                 fmt::format_context& ctx) const {
  auto out = fmt::format_to(ctx.out(), "Font {{ family: \"{}\", features: {}, fallbacks: ", font.family, font.features);
  if (font.fallbacks) {
    out = fmt::format_to(out, "Some({})", *font.fallbacks);
  } else {
    out = fmt::format_to(out, "None");
  }
  return fmt::format_to(out, ", weight: {}, style: {} }}", font.weight.value, enum_name(font.style));
}
