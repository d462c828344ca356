#include "theme/text_tooltip.h"

#include <gtest/gtest.h>

#include "../src/colour_math.h"
#include "duve/test_platform.h"
#include "duve/window.h"
#include "settings/ui_scale.h"
#include "theme/glass_tokens.h"
#include "theme/theme.h"

namespace qz_theme {
namespace {

using namespace duve;

// Draws a tooltip as a window's root and returns that frame's scene.
const Scene& draw_tooltip(const std::shared_ptr<TestPlatform>& platform, const std::shared_ptr<AppCell>& cell) {
  AnyWindowHandle handle = cell->update([](App& app) {
    WindowOptions options;
    options.window_bounds = WindowBounds::windowed({{px(0), px(0)}, {px(400), px(200)}});
    return app
        .open_window(options,
                     [](Window&, App& app) {
                       return app.new_entity<TextTooltip>(
                           [](Context<TextTooltip>&) { return TextTooltip(SharedString("Save")); });
                     })
        .value();
  });
  TestWindow& window = *platform->window(handle.id);
  platform->run_until_parked();
  window.request_frame();
  return window.last_scene();
}

TEST(TextTooltip, DropdownGlassBoxWithHairlineBorderScaledByTheInterface) {
  for (float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    qz_settings::set_ui_scale(scale);
    auto platform = std::make_shared<TestPlatform>();
    auto cell = App::new_app(platform);
    const Scene& scene = draw_tooltip(platform, cell);
    auto theme = active_theme();
    const auto& quads = scene.primitives<Quad>();
    // The background, then the border painted once per edge band.
    ASSERT_EQ(quads.size(), 5u);
    EXPECT_EQ(quads[0].background.solid, dropdown_glass_bg(*theme).to_hsla());
    EXPECT_EQ(quads[0].corner_radii.top_left, scaled_px(6 * scale));
    const bool light = is_light(*theme);
    Rgba border = with_alpha(mix(control_glass_border_active(*theme), theme->text, light ? 0.08f : 0.04f),
                             light ? 0.66f : 0.92f);
    EXPECT_EQ(quads[1].border_color, border.to_hsla());
    EXPECT_EQ(quads[1].border_widths.left, scaled_px(1));
    // Four glyphs in the theme's text colour, inside the padding.
    const auto& glyphs = scene.primitives<MonochromeSprite>();
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[0].color, theme->text.to_hsla());
    EXPECT_GE(glyphs[0].bounds.origin.x.value, quads[0].bounds.origin.x.value + 8 * scale);
  }
  qz_settings::set_ui_scale(1.0f);
}

}  // namespace
}  // namespace qz_theme
