// The desktop services of the SDL platform: opening and revealing, file
// panels, the application's path and relaunch, the icon and the badge.

#include <png.h>

#include "platform/linux/sdl_platform.h"
#include "util/log.h"
#include "util/result_ext.h"

namespace duve::linux_platform {
namespace {

// Decodes PNG bytes into an RGBA surface; null when they are no PNG.
SDL_Surface* decode_icon(std::span<const uint8_t> bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return nullptr;
  image.format = PNG_FORMAT_RGBA;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
                                                        static_cast<int>(image.height), 32, SDL_PIXELFORMAT_ABGR8888);
  if (!surface) {
    png_image_free(&image);
    return nullptr;
  }
  if (!png_image_finish_read(&image, nullptr, surface->pixels, surface->pitch, nullptr)) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return surface;
}

}  // namespace

void SdlPlatform::open_url(std::string_view url) {
  std::string target(url);
  auto job = [target] { util::log_err(open_with_default_handler(target)); };
  background_.spawn(std::move(job)).detach();
}

void SdlPlatform::reveal_path(std::filesystem::path path) {
  auto job = [path = std::move(path)] { util::log_err(reveal_in_file_manager(path)); };
  background_.spawn(std::move(job)).detach();
}

void SdlPlatform::open_with_system(std::filesystem::path path) {
  auto job = [path = std::move(path)] { util::log_err(open_with_default_handler(path.string())); };
  background_.spawn(std::move(job)).detach();
}

scheduler::OneshotReceiver<PathsAnswer> SdlPlatform::prompt_for_paths(PathPromptOptions options) {
  auto [sender, receiver] = scheduler::oneshot<PathsAnswer>();
  auto job = [options = std::move(options), sender = std::move(sender)]() mutable {
    PathsAnswer answer = portal_open_files(options);
    if (!answer) {
      QZ_WARN("{}; trying zenity", answer.error().to_string());
      answer = zenity_open_files(options);
    }
    sender.send(std::move(answer));
  };
  background_.spawn(std::move(job)).detach();
  return std::move(receiver);
}

scheduler::OneshotReceiver<NewPathAnswer> SdlPlatform::prompt_for_new_path(std::filesystem::path directory,
                                                                           std::optional<std::string> suggested_name) {
  auto [sender, receiver] = scheduler::oneshot<NewPathAnswer>();
  auto job = [directory = std::move(directory), name = std::move(suggested_name),
              sender = std::move(sender)]() mutable {
    NewPathAnswer answer = portal_save_file(directory, name);
    if (!answer) {
      QZ_WARN("{}; trying zenity", answer.error().to_string());
      answer = zenity_save_file(directory, name);
    }
    sender.send(std::move(answer));
  };
  background_.spawn(std::move(job)).detach();
  return std::move(receiver);
}

util::Result<std::filesystem::path> SdlPlatform::app_path() { return current_executable(); }

void SdlPlatform::restart(std::optional<std::filesystem::path> path) {
  std::filesystem::path restart_path;
  if (path) {
    restart_path = std::move(*path);
  } else if (auto current = current_executable()) {
    restart_path = std::move(*current);
  } else {
    QZ_ERROR("cannot relaunch: {}", current.error().to_string());
    return;
  }
  if (auto started = spawn_relaunch_watcher(restart_path); !started) {
    QZ_ERROR("failed to spawn restart script: {}", started.error().to_string());
    return;
  }
  quit();
}

void SdlPlatform::set_badge(std::optional<std::string> label) {
  badge_ = std::move(label);
  for (auto& [id, weak] : windows_) {
    if (auto state = weak.lock(); state && state->window) apply_icon_and_badge(state->window);
  }
}

void SdlPlatform::set_app_icon(std::span<const uint8_t> image_bytes) {
  SDL_Surface* icon = decode_icon(image_bytes);
  if (!icon) return;
  if (icon_) SDL_FreeSurface(icon_);
  icon_ = icon;
  for (auto& [id, weak] : windows_) {
    if (auto state = weak.lock(); state && state->window) apply_icon_and_badge(state->window);
  }
}

void SdlPlatform::apply_icon_and_badge(SDL_Window* window) {
  if (icon_) SDL_SetWindowIcon(window, icon_);
  // Desktops show a window that wants attention; a count has no other
  // standard place.
  bool wants_attention = badge_ && !badge_->empty();
  if (wants_attention && !(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)) {
    SDL_FlashWindow(window, SDL_FLASH_UNTIL_FOCUSED);
  } else if (!wants_attention) {
    SDL_FlashWindow(window, SDL_FLASH_CANCEL);
  }
}

}  // namespace duve::linux_platform
