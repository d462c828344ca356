#include "platform/linux/sdl_display.h"

#include <SDL2/SDL.h>

#include "platform/linux/display_scale.h"
#include "platform/linux/frame_clock.h"

namespace duve::linux_platform {
namespace {

// SDL's coordinates in logical pixels.
Pixels pixels(int value) { return px(static_cast<float>(value) / content_scale()); }

Bounds<Pixels> to_bounds(const SDL_Rect& r) { return Bounds<Pixels>{{pixels(r.x), pixels(r.y)}, {pixels(r.w), pixels(r.h)}}; }

}  // namespace

std::vector<std::shared_ptr<PlatformDisplay>> SdlDisplay::all() {
  std::vector<std::shared_ptr<PlatformDisplay>> displays;
  int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) displays.push_back(std::make_shared<SdlDisplay>(static_cast<DisplayId>(i)));
  return displays;
}

std::shared_ptr<SdlDisplay> SdlDisplay::primary() { return find_by_id(0); }

std::shared_ptr<SdlDisplay> SdlDisplay::find_by_id(DisplayId id) {
  if (static_cast<int>(id) >= SDL_GetNumVideoDisplays()) return nullptr;
  return std::make_shared<SdlDisplay>(id);
}

Point<Pixels> SdlDisplay::origin() const {
  SDL_Rect r{};
  if (SDL_GetDisplayBounds(static_cast<int>(id_), &r) != 0) return {};
  return {pixels(r.x), pixels(r.y)};
}

Bounds<Pixels> SdlDisplay::bounds() const {
  SDL_Rect r{};
  if (SDL_GetDisplayBounds(static_cast<int>(id_), &r) != 0) return {};
  return Bounds<Pixels>{{}, to_bounds(r).size};
}

Bounds<Pixels> SdlDisplay::visible_bounds() const {
  SDL_Rect whole{}, usable{};
  if (SDL_GetDisplayBounds(static_cast<int>(id_), &whole) != 0) return {};
  if (SDL_GetDisplayUsableBounds(static_cast<int>(id_), &usable) != 0) return bounds();
  usable.x -= whole.x;
  usable.y -= whole.y;
  return to_bounds(usable);
}

scheduler::Duration SdlDisplay::refresh_period() const {
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(static_cast<int>(id_), &mode) != 0) return linux_platform::refresh_period(0);
  return linux_platform::refresh_period(mode.refresh_rate);
}

}  // namespace duve::linux_platform
