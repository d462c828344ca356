#pragma once
// The desktop's light or dark preference, from the settings of the desktop
// portal (org.freedesktop.portal.Settings, key "color-scheme" of the
// namespace "org.freedesktop.appearance"): read once when connecting, then
// followed through the portal's SettingChanged signal.
//
//   auto watcher = PortalAppearanceWatcher::connect([](WindowAppearance a) { ... });
//   WindowAppearance now = watcher ? (*watcher)->initial() : WindowAppearance::Light;
//
// `on_change` runs on the watcher's own thread (which serves its D-Bus
// connection); dropping the watcher stops that thread first.

#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "duve/platform/window.h"
#include "util/error.h"

namespace duve::linux_platform {

// 1 is dark; 2 (light), 0 (no preference) and anything else are light.
WindowAppearance appearance_from_color_scheme(std::optional<uint32_t> value);

// The number inside a portal answer, however many variants wrap it (Read
// answers a variant inside a variant, ReadOne and the signal one).
std::optional<uint32_t> color_scheme_from_variant(GVariant* value);

class PortalAppearanceWatcher {
 public:
  using OnChange = std::move_only_function<void(WindowAppearance)>;

  // Fails when there is no session bus or no portal answers.
  static util::Result<std::unique_ptr<PortalAppearanceWatcher>> connect(OnChange on_change);
  ~PortalAppearanceWatcher();
  PortalAppearanceWatcher(const PortalAppearanceWatcher&) = delete;
  PortalAppearanceWatcher& operator=(const PortalAppearanceWatcher&) = delete;

  WindowAppearance initial() const { return initial_; }

 private:
  explicit PortalAppearanceWatcher(OnChange on_change);
  util::Result<void> start();
  static void on_signal(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                        gpointer self);

  OnChange on_change_;
  WindowAppearance initial_ = WindowAppearance::Light;
  GMainContext* context_ = nullptr;
  std::atomic<bool> stopping_{false};
  GDBusConnection* connection_ = nullptr;
  guint subscription_ = 0;
  std::thread thread_;
};

}  // namespace duve::linux_platform
