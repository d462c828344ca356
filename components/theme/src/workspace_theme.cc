#include "theme/workspace_theme.h"

#include <cmath>

#include "colour_math.h"

namespace qz_theme::workspace_theme {
namespace {

float linearize(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

float luminance(Rgba c) { return 0.2126f * linearize(c.r) + 0.7152f * linearize(c.g) + 0.0722f * linearize(c.b); }

constexpr float kMinContrast = 4.5f;

// The highlight's saturation and brightness pulled into the range that reads
// well on the chrome, as an opaque colour.
Rgba accent_rgb(bool dark, float intensity, float hue, float saturation, float brightness) {
  const float cap = dark ? 0.78f + 0.12f * intensity : 0.64f + 0.14f * intensity;
  const float s = std::min(cap, (1.1f + 0.1f * intensity) * saturation);
  const float v = dark ? std::clamp((1.01f + 0.04f * intensity) * brightness + 0.02f, 0.56f, 0.94f)
                       : std::clamp((0.96f - 0.04f * intensity) * brightness - 0.02f, 0.42f, 0.82f);
  return from_hsv(hue, s, v);
}

}  // namespace

bool is_effectively_dark(const ChromeRecord& record) {
  if (record.appearance) return *record.appearance == Appearance::Dark;
  return active_appearance_cell().load(std::memory_order_acquire);
}

ChromeRecord default_record(bool dark) {
  if (dark) return {215.0f, 0.1f, 0.28f, 0.12f, 0.92f, std::nullopt};
  return {231.7f, 0.098f, 1.0f, 0.18f, 0.84f, std::nullopt};
}

bool is_default(const ChromeRecord& record) {
  const ChromeRecord d = default_record(is_effectively_dark(record));
  auto near = [](float a, float b) { return std::fabs(a - b) <= 0.0005f; };
  return near(record.hue, d.hue) && near(record.saturation, d.saturation) && near(record.brightness, d.brightness) &&
         near(record.intensity, d.intensity) && near(record.alpha, d.alpha);
}

float contrast_ratio(Rgba a, Rgba b) {
  const float ya = luminance(a);
  const float yb = luminance(b);
  return (std::max(ya, yb) + 0.05f) / (std::min(ya, yb) + 0.05f);
}

Rgba ensure_contrast(Rgba foreground, Rgba background, bool toward_white) {
  if (contrast_ratio(foreground, background) >= kMinContrast) return foreground;
  const float target = toward_white ? 1.0f : 0.0f;
  const Rgba target_colour{target, target, target, 1.0f};
  Rgba candidate = foreground;
  float o = 0.0f;
  for (int k = 1; k <= 40; ++k) {
    o = std::min(0.025f * static_cast<float>(k), 1.0f);
    candidate = mix(foreground, target_colour, o);
    if (contrast_ratio(candidate, background) >= kMinContrast) break;
  }
  return with_alpha(candidate, foreground.a + o * (1.0f - foreground.a));
}

TextPalette compute_text_palette(bool dark, Rgba background, float hue, float chroma_factor) {
  const float c = clamp01(chroma_factor);
  if (dark) {
    return {ensure_contrast(from_hue_chroma_lightness(hue, 0.036f * c, 0.88f), background, true),
            from_hue_chroma_lightness(hue, 0.084f * c, 0.58f), from_hue_chroma_lightness(hue, 0.0608f * c, 0.38f)};
  }
  return {ensure_contrast(from_hue_chroma_lightness(hue, 0.06f * c, 0.15f), background, false),
          from_hue_chroma_lightness(hue, 0.096f * c, 0.4f), from_hue_chroma_lightness(hue, 0.072f * c, 0.55f)};
}

HighlightColor derive_highlight_accent(const ChromeRecord& record) {
  const float b = clamp01(record.intensity);
  const float s = record.saturation;
  const float v = record.brightness;
  HighlightColor out{normalize_hue(record.hue), 0.0f, 0.0f, 0.7f};
  if (is_effectively_dark(record)) {
    out.saturation = std::min(0.62f + 0.1f * b, std::clamp(0.56f * s + 0.14f * b * s, 0.0f, 0.7f));
    out.brightness = std::min(0.9f, std::max(std::clamp(0.6f + 0.24f * v + 0.05f * b, 0.58f, 0.9f), 0.58f + 0.04f * b));
  } else {
    out.saturation = std::min(0.42f + 0.08f * b, std::clamp(0.46f * s + 0.12f * b * s, 0.0f, 0.52f));
    out.brightness =
        std::min(0.78f - 0.04f * b, std::max(std::clamp(0.52f + 0.2f * v - 0.06f * b, 0.46f, 0.78f), 0.46f));
  }
  return out;
}

HighlightColor default_primary_highlight(const ChromeRecord& record) {
  if (!is_default(record)) return derive_highlight_accent(record);
  return is_effectively_dark(record) ? HighlightColor{226.7f, 0.531f, 1.0f, 0.7f}
                                     : HighlightColor{220.0f, 0.343f, 1.0f, 0.7f};
}

HighlightColor default_interactive_accent(const ChromeRecord& record) {
  if (!is_default(record)) return derive_highlight_accent(record);
  return is_effectively_dark(record) ? HighlightColor{207.8f, 0.404f, 1.0f, 0.7f}
                                     : HighlightColor{280.4f, 0.061f, 1.0f, 0.7f};
}

WorkspaceOverlay compute_overlay_with_highlight(const ChromeRecord& record, std::optional<HighlightColor> highlight,
                                                std::optional<AccentColor> accent) {
  const bool dark = is_effectively_dark(record);
  const Theme& base = dark ? Theme::dark() : Theme::light();
  const float intensity = clamp01(record.intensity);
  const bool is_default_record = is_default(record);
  const HighlightColor hl = highlight ? *highlight : default_interactive_accent(record);

  WorkspaceOverlay o;
  o.chrome = mix4(base.panel_bg, from_hsv(record.hue, record.saturation, record.brightness), intensity);

  const float k = std::sqrt(std::max(record.saturation * intensity, 0.0f));
  const TextPalette palette = compute_text_palette(dark, o.chrome, record.hue, k);
  o.text = palette.primary;
  o.text_muted = palette.muted;
  o.text_subtle = palette.subtle;

  const Rgba raise_to = dark ? Rgba{1.0f, 1.0f, 1.0f, 1.0f} : Rgba{0.0f, 0.0f, 0.0f, 1.0f};
  o.chrome_raised_1 = mix4(o.chrome, raise_to, 0.05f);
  o.chrome_raised_2 = mix4(o.chrome, raise_to, 0.08f);
  o.chrome_raised_3 = mix4(o.chrome, raise_to, 0.10f);

  const Rgba vivid =
      from_hsv(record.hue, std::min(1.3f * record.saturation, 1.0f), std::min(1.2f * record.brightness, 1.0f));
  const Rgba grey = dark ? Rgba{0.612f, 0.646f, 0.68f, 1.0f} : Rgba{0.4836f, 0.5472534f, 0.62f, 1.0f};
  o.tint = with_alpha(mix(grey, vivid, k), 1.0f);

  const float selection_alpha = (dark ? 0.24f : 0.18f) + 0.16f * intensity;
  o.selection = mix4(base.selection_bg, with_alpha(o.tint, selection_alpha), clamp01(0.3f + 0.55f * intensity));

  o.background = base.background;
  o.elevated_bg = base.elevated_bg;
  o.border_subtle = base.border_subtle;

  const float accent_k = (highlight || is_default_record) ? std::max(k, 0.65f) : k;
  const Rgba fixed = dark ? Rgba{0.7052f, 0.7626f, 0.82f, 1.0f} : Rgba{0.2142f, 0.4082f, 0.63f, 1.0f};
  o.accent = with_alpha(mix(fixed, accent_rgb(dark, intensity, hl.hue, hl.saturation, hl.brightness), accent_k), 1.0f);

  if (accent) {
    o.row_highlight = accent_rgb(dark, intensity, accent->hue, accent->saturation, accent->brightness);
  } else if (is_default_record) {
    const HighlightColor primary = default_primary_highlight(record);
    o.row_highlight = accent_rgb(dark, intensity, primary.hue, primary.saturation, primary.brightness);
  } else {
    o.row_highlight = base.accent;
  }

  o.alpha = record.alpha;
  o.intensity = intensity;
  o.highlight_alpha = clamp01(hl.alpha);
  return o;
}

}  // namespace qz_theme::workspace_theme
