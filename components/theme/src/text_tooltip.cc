#include "theme/text_tooltip.h"

#include "colour_math.h"
#include "duve/elements/div.h"
#include "duve/elements/text.h"
#include "settings/ui_scale.h"
#include "theme/glass_tokens.h"
#include "theme/theme.h"

namespace qz_theme {

duve::AnyElement TextTooltip::render(duve::Window&, duve::Context<TextTooltip>&) {
  using duve::px;
  auto theme = active_theme();
  const float s = qz_settings::ui_scale();
  const bool light = is_light(*theme);
  Rgba border = with_alpha(mix(control_glass_border_active(*theme), theme->text, light ? 0.08f : 0.04f),
                           light ? 0.66f : 0.92f);
  return duve::into_any_element(duve::div()
                                    .pl(px(8 * s))
                                    .pr(px(8 * s))
                                    .pt(px(4 * s))
                                    .pb(px(4 * s))
                                    .rounded(px(6 * s))
                                    .bg(dropdown_glass_bg(*theme).to_hsla())
                                    .border(px(1))
                                    .border_color(border.to_hsla())
                                    .text_size(px(12 * s))
                                    .text_color(theme->text.to_hsla())
                                    .child(text_));
}

}  // namespace qz_theme
