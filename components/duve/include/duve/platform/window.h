#pragma once
// What a window needs of the operating system: the native window
// (`PlatformWindow`), the displays it can be on (`PlatformDisplay`) and the
// records that describe a new window (`WindowOptions`, `WindowParams`).
//
// The `Window` owns its `PlatformWindow` and talks to it on the main thread.
// The platform calls the callbacks registered here on the main thread, never
// from inside a call the window made to it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "duve/geometry.h"
#include "duve/platform/input.h"
#include "duve/platform/keystroke.h"
#include "duve/platform_atlas.h"
#include "duve/shared_string.h"
#include "duve/window_handle.h"
#include "scheduler/oneshot.h"
#include "scheduler/time.h"
#include "util/error.h"

namespace duve {

class Scene;
class PlatformInputHandler;

using DisplayId = uint32_t;

// A window's size and place, and whether it fills the screen; the restore
// bounds are what it returns to from maximized or full screen.
struct WindowBounds {
  enum class State : uint8_t { Windowed, Maximized, Fullscreen };

  State state = State::Windowed;
  Bounds<Pixels> restore;

  static WindowBounds windowed(Bounds<Pixels> b) { return {State::Windowed, b}; }
  static WindowBounds maximized(Bounds<Pixels> b) { return {State::Maximized, b}; }
  static WindowBounds fullscreen(Bounds<Pixels> b) { return {State::Fullscreen, b}; }

  bool operator==(const WindowBounds&) const = default;
};

enum class WindowDecorations : uint8_t { Server = 0, Client = 1 };
// 0 is opaque.
enum class WindowBackgroundAppearance : uint8_t { Opaque = 0, Transparent = 1, Blurred = 2 };
enum class WindowAppearance : uint8_t { Light, VibrantLight, Dark, VibrantDark };
enum class WindowKind : uint8_t { Normal, PopUp, Floating };

struct TitlebarOptions {
  std::optional<SharedString> title;
  bool appears_transparent = false;
  std::optional<Point<Pixels>> traffic_light_position;
};

// What the caller asks for a new window.
struct WindowOptions {
  std::optional<WindowBounds> window_bounds;
  std::optional<TitlebarOptions> titlebar = TitlebarOptions{};
  bool focus = true;
  bool show = true;
  WindowKind kind = WindowKind::Normal;
  bool is_movable = true;
  bool is_resizable = true;
  bool is_minimizable = true;
  std::optional<DisplayId> display_id;
  WindowBackgroundAppearance window_background = WindowBackgroundAppearance::Opaque;
  std::optional<std::string> app_id;
  std::optional<Size<Pixels>> window_min_size;
  std::optional<WindowDecorations> window_decorations;
  std::optional<std::string> tabbing_identifier;
};

// What the platform gets to open the native window.
struct WindowParams {
  Bounds<Pixels> bounds;
  std::optional<TitlebarOptions> titlebar;
  WindowKind kind = WindowKind::Normal;
  bool is_movable = true;
  bool is_resizable = true;
  bool is_minimizable = true;
  bool focus = true;
  bool show = true;
  std::optional<DisplayId> display_id;
  std::optional<Size<Pixels>> window_min_size;
  std::optional<std::string> tabbing_identifier;
};

class PlatformDisplay {
 public:
  virtual ~PlatformDisplay() = default;
  virtual DisplayId id() const = 0;
  virtual Bounds<Pixels> bounds() const = 0;
  // The usable area (without panels and docks).
  virtual Bounds<Pixels> visible_bounds() const = 0;
  // Where a new window goes on this display: 1024 × 700 (or the visible area
  // when smaller), centred in the visible area.
  virtual Bounds<Pixels> default_bounds() const;
};

// One tab of a native window tab group.
struct NativeTab {
  WindowId id;
  SharedString title;
  AnyWindowHandle handle;
  scheduler::Instant last_active;

  bool operator==(const NativeTab& o) const {
    return id == o.id && title == o.title && handle == o.handle && last_active == o.last_active;
  }
};

struct RequestFrameOptions {
  bool require_presentation = false;
  bool force_render = false;
};

enum class PromptLevel : uint8_t { Info, Warning, Critical };

struct PromptButton {
  enum class Kind : uint8_t { Ok = 0, Cancel = 1, Other = 2 };

  Kind kind = Kind::Other;
  SharedString label;

  // "ok" in any case is the Ok button, "cancel" the Cancel button.
  static PromptButton from_text(std::string_view text);
  bool operator==(const PromptButton&) const = default;
};

class PlatformWindow {
 public:
  virtual ~PlatformWindow() = default;

  // ---- current state
  virtual WindowBounds window_bounds() = 0;
  virtual std::shared_ptr<PlatformDisplay> display() = 0;
  virtual std::shared_ptr<PlatformAtlas> sprite_atlas() = 0;
  virtual bool is_subpixel_rendering_supported() { return false; }
  virtual Point<Pixels> mouse_position() = 0;
  virtual KeyModifiers modifiers() = 0;
  virtual bool capslock() = 0;
  virtual Size<Pixels> content_size() = 0;
  virtual float scale_factor() = 0;
  virtual WindowAppearance appearance() = 0;
  virtual bool is_active() = 0;
  virtual bool is_hovered() = 0;
  virtual WindowBackgroundAppearance background_appearance() = 0;
  virtual bool tab_bar_visible() { return false; }
  // The windows of this window's native tab group, this one included.
  virtual std::optional<std::vector<NativeTab>> tabbed_windows() { return std::nullopt; }

  // ---- requests
  virtual void request_decorations(WindowDecorations) {}
  virtual void set_background_appearance(WindowBackgroundAppearance appearance) = 0;
  virtual void zoom() = 0;
  virtual void toggle_fullscreen() = 0;
  virtual void set_app_id(std::string_view) {}
  virtual util::Result<void> map_window() { return {}; }
  // Brings the window to the front; carried out later.
  virtual void activate() = 0;
  virtual void set_title(std::string_view title) = 0;

  // ---- callbacks (each replaces the one before)
  virtual void on_close(std::move_only_function<void()> callback) = 0;
  virtual void on_request_frame(std::move_only_function<void(RequestFrameOptions)> callback) = 0;
  virtual void on_resize(std::move_only_function<void(Size<Pixels>, float)> callback) = 0;
  virtual void on_moved(std::move_only_function<void()> callback) = 0;
  virtual void on_appearance_changed(std::move_only_function<void()> callback) = 0;
  virtual void on_active_status_change(std::move_only_function<void(bool)> callback) = 0;
  virtual void on_hover_status_change(std::move_only_function<void(bool)> callback) = 0;
  virtual void on_input(std::move_only_function<DispatchEventResult(PlatformInput)> callback) = 0;
  virtual void on_should_close(std::move_only_function<bool()> callback) = 0;
  virtual void on_hit_test_window_control(std::move_only_function<std::optional<uint8_t>()> callback) = 0;
  virtual void on_move_tab_to_new_window(std::move_only_function<void()> callback) = 0;
  virtual void on_merge_all_windows(std::move_only_function<void()> callback) = 0;
  virtual void on_select_next_tab(std::move_only_function<void()> callback) = 0;
  virtual void on_select_previous_tab(std::move_only_function<void()> callback) = 0;
  virtual void on_toggle_tab_bar(std::move_only_function<void()> callback) = 0;

  // ---- frames
  // Presents a finished scene.
  virtual void draw(const Scene& scene) = 0;
  virtual void completed_frame() {}

  // ---- text input and pointer pass-through
  virtual std::unique_ptr<PlatformInputHandler> take_input_handler() = 0;
  virtual void set_input_handler(std::unique_ptr<PlatformInputHandler> handler) = 0;
  // Mouse input inside `region` but outside every blocking rectangle goes to
  // the native view below the window's content.
  virtual void set_input_passthrough(std::optional<Bounds<Pixels>> region, std::vector<Bounds<Pixels>> blocking) = 0;

  // ---- title-bar buttons
  virtual std::optional<Bounds<Pixels>> traffic_light_bounds() { return std::nullopt; }
  virtual void set_traffic_lights_obscured_by_overlay(bool) {}

  // A native alert; nothing when the platform has none to offer.
  virtual std::optional<scheduler::OneshotReceiver<size_t>> prompt(PromptLevel level, std::string_view message,
                                                                   std::optional<std::string_view> detail,
                                                                   std::span<const PromptButton> answers) = 0;
};

}  // namespace duve
