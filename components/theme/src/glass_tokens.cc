#include "theme/glass_tokens.h"

#include <algorithm>

#include "colour_math.h"

namespace qz_theme {
namespace {

// What the tokens read from the overlay slot, or from the theme without one.
struct Inputs {
  bool overlay = false;
  float p = 0.35f;  // tint intensity
  float h = 0.7f;   // highlight strength
  float a = 0.0f;   // glass opacity
  Rgba chrome;
  Rgba selection;
  Rgba accent;
  Rgba row_highlight;
};

Inputs inputs(const Theme& theme) {
  Inputs in;
  if (auto overlay = workspace_overlay()) {
    in.overlay = true;
    in.p = clamp01(overlay->intensity);
    in.h = clamp01(overlay->highlight_alpha);
    in.a = clamp01(overlay->alpha);
    in.chrome = overlay->chrome;
    in.selection = overlay->selection;
    in.accent = overlay->accent;
    in.row_highlight = overlay->row_highlight;
  } else {
    in.a = clamp01(theme.window_glass.a);
    in.chrome = theme.window_glass;
    in.selection = theme.selection_bg;
    in.accent = theme.accent;
    in.row_highlight = theme.accent;
  }
  return in;
}

constexpr Rgba kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Rgba kBlack{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

Rgba center_panel_glass_bg(const Theme& t) {
  const Inputs in = inputs(t);
  if (is_light(t)) {
    const float w = 0.93f - 0.08f * in.p;
    Rgba c = mix(in.chrome, t.background, w);
    c = mix(c, in.accent, 0.025f + 0.055f * in.p);
    c = mix(c, kWhite, 0.1f + 0.06f * in.p);
    return with_alpha(c, std::min(std::max(0.38f + 0.62f * in.a, 0.35f), 1.0f));
  }
  const float w = in.overlay ? 0.38f + 0.35f * in.p : 0.5025f;
  // A blend from the near-black #141416 toward the chrome colour.
  const float rg = 20.0f / 255.0f;
  const float b = 22.0f / 255.0f;
  Rgba c{rg + (in.chrome.r - rg) * w, rg + (in.chrome.g - rg) * w, b + (in.chrome.b - b) * w, 0.0f};
  return with_alpha(c, std::min(std::max(0.26f + 0.64f * in.a, 0.24f), 1.0f));
}

Rgba center_panel_glass_child_bg(const Theme& t) {
  const Inputs in = inputs(t);
  const Rgba base = center_panel_glass_bg(t);
  if (is_light(t)) {
    Rgba c = mix(base, in.selection, 0.02f + 0.06f * in.p);
    c = mix(c, t.text, 0.034f + 0.03f * in.p);
    return with_alpha(c, std::min(std::max(0.35f + 0.62f * in.a, 0.3f), 1.0f));
  }
  return with_alpha(mix(base, t.elevated_bg, 0.28f), std::min(std::max(0.24f + 0.6f * in.a, 0.22f), 0.9f));
}

Rgba center_panel_glass_border(const Theme& t) {
  const bool light = is_light(t);
  return with_alpha(mix(center_panel_glass_bg(t), t.text, light ? 0.07f : 0.18f), light ? 0.24f : 0.5f);
}

Rgba control_glass_border(const Theme& t) {
  const Inputs in = inputs(t);
  const float x = 0.1f * in.a;
  const Rgba base = center_panel_glass_bg(t);
  if (is_light(t)) {
    return with_alpha(mix(mix(base, t.text, 0.07f), t.text, 0.14f), std::clamp(0.46f + x, 0.42f, 0.64f));
  }
  return with_alpha(mix(mix(base, t.text, 0.18f), t.text, 0.1f), std::clamp(0.7f + x, 0.66f, 0.9f));
}

Rgba control_glass_border_active(const Theme& t) {
  const Inputs in = inputs(t);
  const bool light = is_light(t);
  const float h = (light ? 0.1f + 0.08f * in.p : 0.12f + 0.1f * in.p) * in.h;
  const Rgba c = mix(control_glass_border(t), in.accent, h);
  return with_alpha(c, (0.65f + 0.35f * in.h) * (light ? 0.62f : 0.9f));
}

Rgba control_glass_hover_bg(const Theme& t) {
  const Inputs in = inputs(t);
  float g, i, a;
  if (is_light(t)) {
    g = 0.34f + 0.08f * in.p;
    i = in.h * (0.09f + 0.1f * in.p);
    a = std::clamp(0.4f + 0.36f * in.a, 0.36f, 0.78f);
  } else {
    g = 0.24f + 0.08f * in.p;
    i = in.h * (0.12f + 0.1f * in.p);
    a = std::clamp(0.28f + 0.3f * in.a, 0.26f, 0.6f);
  }
  Rgba c = mix(center_panel_glass_bg(t), t.elevated_bg, g);
  c = mix(c, in.accent, i);
  return with_alpha(c, a * (0.6f + 0.4f * in.h));
}

Rgba control_glass_active_bg(const Theme& t) {
  const Inputs in = inputs(t);
  float i, f, s, a;
  if (is_light(t)) {
    i = 0.46f + 0.1f * in.p;
    f = 0.12f + 0.14f * in.p;
    s = 0.04f;
    a = std::clamp(0.5f + 0.35f * in.a, 0.46f, 0.86f);
  } else {
    i = 0.34f + 0.1f * in.p;
    f = 0.14f + 0.16f * in.p;
    s = 0.05f;
    a = std::clamp(0.36f + 0.32f * in.a, 0.32f, 0.72f);
  }
  Rgba c = mix(center_panel_glass_bg(t), t.elevated_bg, i);
  c = mix(c, in.accent, in.h * f);
  c = mix(c, in.selection, s);
  return with_alpha(c, a * (0.6f + 0.4f * in.h));
}

Rgba sidebar_selected_row_bg(const Theme& t) {
  const Inputs in = inputs(t);
  float b, k, alpha;
  if (is_light(t)) {
    b = 0.62f;
    k = in.h * (0.06f + 0.08f * in.p);
    alpha = std::clamp(0.5f + 0.44f * in.a, 0.46f, 0.96f);
  } else {
    b = 0.48f;
    k = in.h * (0.08f + 0.1f * in.p);
    alpha = std::clamp(0.36f + 0.42f * in.a, 0.32f, 0.8f);
  }
  Rgba c = mix(center_panel_glass_child_bg(t), control_glass_hover_bg(t), b);
  c = mix(c, in.row_highlight, k);
  return with_alpha(c, alpha);
}

Rgba sidebar_selected_row_border(const Theme& t) {
  const Inputs in = inputs(t);
  float e, k, alpha;
  if (is_light(t)) {
    e = 0.45f;
    k = in.h * (0.12f + 0.1f * in.p);
    alpha = std::clamp(0.3f + 0.34f * in.a, 0.26f, 0.66f);
  } else {
    e = 0.55f;
    k = in.h * (0.16f + 0.12f * in.p);
    alpha = std::clamp(0.4f + 0.48f * in.a, 0.36f, 0.9f);
  }
  Rgba c = mix(control_glass_border(t), control_glass_border_active(t), e);
  c = mix(c, in.row_highlight, k);
  return with_alpha(c, alpha);
}

Rgba dropdown_glass_bg(const Theme& t) {
  const Inputs in = inputs(t);
  const bool light = is_light(t);
  const float mix_t = light ? 0.3f + 0.08f * in.p : 0.44f + 0.1f * in.p;
  const float s = light ? 0.008f + 0.012f * in.p : 0.01f + 0.016f * in.p;
  return with_alpha(mix(mix(center_panel_glass_child_bg(t), t.elevated_bg, mix_t), in.accent, s), 1.0f);
}

Rgba picker_glass_bg(const Theme& t) {
  const Inputs in = inputs(t);
  const bool light = is_light(t);
  const Rgba c = mix(mix(center_panel_glass_child_bg(t), t.elevated_bg, light ? 0.24f : 0.34f), in.accent,
                     light ? 0.01f : 0.014f);
  return with_alpha(c, light ? 0.88f : 0.74f);
}

namespace glass_tokens {

Rgba elevated_layer_bg(const Theme& t, const LayerFactors& k) {
  const Inputs in = inputs(t);
  const bool light = is_light_theme();
  const Rgba child = center_panel_glass_child_bg(t);
  const Rgba center = center_panel_glass_bg(t);

  Rgba c;
  float b;
  if (light) {
    c = mix(child, center, 0.56f);
    c = mix(c, t.text, k.light_text_mix * (0.72f + 0.34f * (1.0f - in.p)));
    b = k.light_tint;
  } else {
    c = mix(child, t.elevated_bg, k.dark_lift_mix);
    c = mix(c, kWhite, 0.12f * k.dark_opacity);
    b = k.dark_tint;
  }

  const float j = 0.28f * in.p + (light ? 0.36f : 0.45f);
  const Rgba target = mix(in.selection, in.accent, j);
  Rgba m;
  if (light) {
    m = mix(mix(center, t.elevated_bg, 0.58f), target, (0.18f + 0.62f * in.p) * in.h);
  } else {
    const Rgba dimmed{0.35f * t.elevated_bg.r, 0.35f * t.elevated_bg.g, 0.35f * t.elevated_bg.b, 0.0f};
    m = mix(dimmed, target, (0.45f + 0.5f * in.p) * in.h);
  }

  c = mix(c, light ? kWhite : kBlack, 0.18f * (1.0f - in.h));
  const float r = std::clamp((light ? 0.4f + 0.95f * in.p : 0.65f + 0.55f * in.p) * in.h * b, 0.0f, 1.0f);
  c = mix(c, m, r);
  const float s = std::clamp((light ? 0.7f * k.light_tint : 1.2f * k.dark_tint) * in.h, 0.0f, 0.15f);
  c = mix(c, in.accent, s);

  const float opacity = light ? k.light_opacity : k.dark_opacity;
  return with_alpha(c, std::clamp((0.75f + 0.25f * in.h) * opacity * (0.22f + 0.78f * in.a), 0.16f, 0.98f));
}

Rgba timeline_panel_bg(const Theme& t) {
  const bool light = is_light_theme();
  const Rgba e = elevated_layer_bg(t, {0.015f, 0.16f, 0.09f, 0.04f, 0.76f, 0.46f});
  const Rgba c = mix(e, center_panel_glass_child_bg(t), light ? 0.62f : 0.46f);
  const float alpha = light ? std::clamp(e.a + 0.12f, 0.82f, 0.97f) : std::clamp(e.a + 0.26f, 0.84f, 0.98f);
  return with_alpha(c, alpha);
}

}  // namespace glass_tokens
}  // namespace qz_theme
