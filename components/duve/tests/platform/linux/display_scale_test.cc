#include "platform/linux/display_scale.h"

#include <gtest/gtest.h>

namespace duve::linux_platform {
namespace {

TEST(DisplayScaleTest, ReadsXftDpiFromTheResourceDatabase) {
  struct Case {
    const char* resources;
    std::optional<float> dpi;
  };
  const Case cases[] = {
      {"Xft.dpi:\t192\n", 192.0f},
      {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1\n", 120.0f},
      {"Xft.dpi: 144", 144.0f},       // no final newline, a space after the colon
      {"Xft.dpi:\t96.5\r\n", 96.5f},  // fractional, CRLF
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0f},  // the later entry wins
      {"", std::nullopt},
      {"Xcursor.size:\t24\n", std::nullopt},
      {"Xft.dpix:\t192\n*dpi:\t192\n", std::nullopt},  // other names
      {"Xft.dpi:\n", std::nullopt},
      {"Xft.dpi:\tlarge\n", std::nullopt},
      {"Xft.dpi:\t192dpi\n", std::nullopt},
      {"Xft.dpi:\t-96\n", std::nullopt},
      {"Xft.dpi:\t0\n", std::nullopt},
      {"Xft.dpi:\tnan\n", std::nullopt},
      {"Xft.dpi:\t192\nXft.dpi:\tbroken\n", std::nullopt},  // the later, broken entry replaces it
  };
  for (const Case& c : cases) EXPECT_EQ(xft_dpi(c.resources), c.dpi) << c.resources;
}

TEST(DisplayScaleTest, ChoosesTheFirstUsableSource) {
  struct Case {
    ScaleSources sources;
    float scale;
  };
  const Case cases[] = {
      {{}, 1.0f},
      {{.resources = "Xft.dpi:\t192\n"}, 2.0f},
      {{.resources = "Xft.dpi:\t120\n"}, 1.25f},
      {{.resources = "Xft.dpi:\t96\n"}, 1.0f},
      // Out of range or unreadable: 1.
      {{.resources = "Xft.dpi:\t9600\n"}, 1.0f},
      {{.resources = "Xft.dpi:\t10\n"}, 1.0f},
      {{.resources = "Xft.dpi:\tbig\n"}, 1.0f},
      // GDK_SCALE is a whole number and beats the database.
      {{.gdk_scale = "2", .resources = "Xft.dpi:\t96\n"}, 2.0f},
      {{.gdk_scale = "1.5", .resources = "Xft.dpi:\t120\n"}, 1.25f},
      {{.gdk_scale = "0", .resources = "Xft.dpi:\t192\n"}, 2.0f},
      // The explicit override beats everything, fractions allowed.
      {{.override_scale = "1.75", .gdk_scale = "2", .resources = "Xft.dpi:\t96\n"}, 1.75f},
      {{.override_scale = " 3 ", .gdk_scale = {}, .resources = {}}, 3.0f},
      {{.override_scale = "0.1", .gdk_scale = "2", .resources = {}}, 2.0f},
      {{.override_scale = "2x", .gdk_scale = {}, .resources = {}}, 1.0f},
      {{.override_scale = "inf", .gdk_scale = {}, .resources = {}}, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_content_scale(c.sources), c.scale)
        << c.sources.override_scale.value_or("-") << " " << c.sources.gdk_scale.value_or("-") << " "
        << c.sources.resources.value_or("-");
  }
}

}  // namespace
}  // namespace duve::linux_platform
