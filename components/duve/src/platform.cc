#include "duve/platform.h"

#include <algorithm>
#include <cctype>

namespace duve {

Bounds<Pixels> PlatformDisplay::default_bounds() const {
  Bounds<Pixels> visible = visible_bounds();
  Size<Pixels> size{min_of(px(1024), visible.size.width), min_of(px(700), visible.size.height)};
  Point<Pixels> origin{visible.origin.x + (visible.size.width - size.width) / 2.0f,
                       visible.origin.y + (visible.size.height - size.height) / 2.0f};
  return {origin, size};
}

PromptButton PromptButton::from_text(std::string_view text) {
  auto lower = [](std::string_view t) {
    std::string out(t);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
  };
  std::string key = lower(text);
  if (key == "ok") return {Kind::Ok, "Ok"};
  if (key == "cancel") return {Kind::Cancel, "Cancel"};
  return {Kind::Other, SharedString(std::string(text))};
}

scheduler::OneshotReceiver<ScreenCaptureSources> Platform::screen_capture_sources() {
  auto [sender, receiver] = scheduler::oneshot<ScreenCaptureSources>();
  sender.send(util::fail("duve was compiled without the screen-capture feature"));
  return std::move(receiver);
}

}  // namespace duve
