#pragma once
// How many device pixels make one logical pixel where the window system does
// not scale for us (X11 and SDL's offscreen driver; on Wayland SDL reports
// its own drawable-to-window ratio and this stays 1).
//
// X11 desktops publish the user's choice as `Xft.dpi` in the X resource
// database (the RESOURCE_MANAGER property of the root window): the scale is
// dpi / 96. An explicit `QZ_SCALE_FACTOR`, then `GDK_SCALE`, take precedence.
// Anything unreadable counts as absent, so a broken setting falls back to 1.
//
//   ScaleSources sources{.override_scale = getenv("QZ_SCALE_FACTOR"), ...};
//   set_content_scale(choose_content_scale(sources));
//
// The content scale is process-wide, like SDL's video subsystem: SDL window
// coordinates are logical pixels times `content_scale()`. Main thread only.

#include <optional>
#include <string>
#include <string_view>

namespace duve::linux_platform {

// The smallest and largest scale taken from any source.
inline constexpr float kMinContentScale = 0.5f;
inline constexpr float kMaxContentScale = 8.0f;

// The value of the last `Xft.dpi` entry of a resource database in the
// textual form X keeps it in ("Xft.dpi:\t192\n"); none when there is no such
// entry or its value is not a positive number.
std::optional<float> xft_dpi(std::string_view resources);

// A scale factor written as a plain decimal number within the limits above.
std::optional<float> parse_scale(std::string_view text);

struct ScaleSources {
  // QZ_SCALE_FACTOR: any scale within the limits.
  std::optional<std::string> override_scale;
  // GDK_SCALE: a whole number, as the desktop's toolkits read it.
  std::optional<std::string> gdk_scale;
  // The X resource database, when there is one.
  std::optional<std::string> resources;
};

// The first usable source in the order of `ScaleSources`; 1 when none is.
float choose_content_scale(const ScaleSources& sources);

// The sources from the environment, without the resource database.
ScaleSources scale_sources_from_environment();

float content_scale();
void set_content_scale(float scale);

}  // namespace duve::linux_platform
