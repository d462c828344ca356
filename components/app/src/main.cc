// The process entry: start-up steps, then the application window on the
// Linux platform until the user quits.
//
// QZ_SCREENSHOT=<path>: renders the window's first settled frame, writes it
// as a PNG to <path> and exits (off-screen when there is no display), so the
// window can be seen without one.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "duve/app.h"
#include "duve/window.h"
#include "platform/linux/alerts.h"
#include "platform/linux/sdl_platform.h"
#include "root_view.h"
#include "util/env.h"
#include "util/log.h"

namespace {

constexpr std::string_view kAppName = "Velmora";

// Many worktrees, watchers and terminals need more descriptors than the
// usual soft limit of 1024.
void raise_open_files_limit() {
  constexpr rlim_t kWanted = 10240;
  rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kWanted) return;
  rlim_t target = limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(kWanted, limit.rlim_max);
  if (target <= limit.rlim_cur) return;
  limit.rlim_cur = target;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) QZ_WARN("failed to raise the open-files limit to {}", target);
}

void init_logging() {
  const char* level = std::getenv("QZ_LOG");
  if (!level) return;
  if (auto parsed = util::log::parse_level(level)) {
    util::log::QzLogger::instance().set_max_level(*parsed);
  }
}

std::optional<std::filesystem::path> screenshot_path() {
  auto path = util::env::non_empty("QZ_SCREENSHOT");
  if (!path) return std::nullopt;
  return std::filesystem::path(*path);
}

bool has_display() { return util::env::non_empty("DISPLAY") || util::env::non_empty("WAYLAND_DISPLAY"); }

void open_main_window(duve::App& app) {
  app.on_window_closed([](duve::App& app) {
       if (app.windows().empty()) app.platform()->quit();
     })
      .detach();
  duve::WindowOptions options;
  options.titlebar = duve::TitlebarOptions{.title = duve::SharedString(kAppName)};
  options.app_id = "velmora";
  auto opened = app.open_window(options, [](duve::Window&, duve::App& app) {
    return app.new_entity<app::RootView>(
        [](duve::Context<app::RootView>&) { return app::RootView{duve::SharedString(kAppName)}; });
  });
  if (!opened) {
    QZ_ERROR("failed to open the window: {}", opened.error().to_string());
    app.platform()->quit();
  }
}

}  // namespace

int main() {
  init_logging();
  raise_open_files_limit();
  QZ_INFO("{} starting (pid {})", kAppName, ::getpid());

  std::optional<std::filesystem::path> screenshot = screenshot_path();
  // Without a display a screenshot is rendered off-screen.
  if (screenshot && !has_display() && !std::getenv("SDL_VIDEODRIVER")) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);

  auto platform = duve::linux_platform::SdlPlatform::create();
  if (!platform) {
    QZ_ERROR("{}", platform.error().to_string());
    return 1;
  }
  std::shared_ptr<duve::linux_platform::SdlPlatform> sdl = *platform;
  // SDL falls back to a driver without any screen; a window there is only
  // useful for a screenshot.
  std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!screenshot && !std::getenv("SDL_VIDEODRIVER") && (driver == "offscreen" || driver == "dummy")) {
    QZ_ERROR("no display to open the window on (DISPLAY is not set); QZ_SCREENSHOT=<path> renders it off-screen");
    return 1;
  }
  {
    auto cell = duve::App::new_app(sdl);
    sdl->run([&] {
      cell->update([](duve::App& app) {
        // Prompts are drawn inside the window: Linux has no native alerts.
        app.set_prompt_builder(duve::linux_platform::alert_prompt_builder());
        open_main_window(app);
      });
      if (screenshot) sdl->capture_first_settled_frame(*screenshot);
    });
  }
  if (!screenshot) return 0;
  const auto& written = sdl->capture_result();
  if (!written || !*written) {
    QZ_ERROR("no screenshot was written: {}", written ? written->error().to_string() : "the window closed first");
    return 1;
  }
  QZ_INFO("screenshot written to {}", screenshot->string());
  return 0;
}
