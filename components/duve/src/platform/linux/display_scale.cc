#include "platform/linux/display_scale.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace duve::linux_platform {
namespace {

float g_content_scale = 1.0f;

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The whole of `text` as a finite number; none for anything else.
std::optional<float> parse_number(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  float value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool within_limits(float scale) { return scale >= kMinContentScale && scale <= kMaxContentScale; }

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<float> xft_dpi(std::string_view resources) {
  std::optional<float> dpi;
  while (!resources.empty()) {
    size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "Xft.dpi") continue;
    // A later entry replaces an earlier one, as in the database itself.
    std::optional<float> value = parse_number(line.substr(colon + 1));
    dpi = value && *value > 0 ? value : std::nullopt;
  }
  return dpi;
}

std::optional<float> parse_scale(std::string_view text) {
  std::optional<float> value = parse_number(text);
  if (!value || !within_limits(*value)) return std::nullopt;
  return value;
}

float choose_content_scale(const ScaleSources& sources) {
  if (sources.override_scale) {
    if (auto scale = parse_scale(*sources.override_scale)) return *scale;
  }
  if (sources.gdk_scale) {
    auto scale = parse_scale(*sources.gdk_scale);
    if (scale && *scale == std::floor(*scale)) return *scale;
  }
  if (sources.resources) {
    if (auto dpi = xft_dpi(*sources.resources); dpi && within_limits(*dpi / 96.0f)) return *dpi / 96.0f;
  }
  return 1.0f;
}

ScaleSources scale_sources_from_environment() {
  return ScaleSources{.override_scale = env("QZ_SCALE_FACTOR"), .gdk_scale = env("GDK_SCALE"), .resources = {}};
}

float content_scale() { return g_content_scale; }
void set_content_scale(float scale) { g_content_scale = scale; }

}  // namespace duve::linux_platform
