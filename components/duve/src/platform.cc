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

void Platform::open_url(std::string_view) {}
void Platform::reveal_path(std::filesystem::path) {}
void Platform::open_with_system(std::filesystem::path) {}

scheduler::OneshotReceiver<PathsAnswer> Platform::prompt_for_paths(PathPromptOptions) {
  auto [sender, receiver] = scheduler::oneshot<PathsAnswer>();
  sender.send(util::fail("file panels are not available"));
  return std::move(receiver);
}

scheduler::OneshotReceiver<NewPathAnswer> Platform::prompt_for_new_path(std::filesystem::path,
                                                                        std::optional<std::string>) {
  auto [sender, receiver] = scheduler::oneshot<NewPathAnswer>();
  sender.send(util::fail("file panels are not available"));
  return std::move(receiver);
}

util::Result<std::filesystem::path> Platform::app_path() { return util::fail("the application path is unknown"); }
void Platform::set_badge(std::optional<std::string>) {}
std::optional<std::string> Platform::badge() { return std::nullopt; }
void Platform::set_app_icon(std::span<const uint8_t>) {}

}  // namespace duve
