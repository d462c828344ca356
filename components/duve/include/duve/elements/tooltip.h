#pragma once
// Tooltips of interactive elements: the element side.
//
// An element with a `TooltipBuilder` shows a floating view once the pointer
// has rested on it for the builder's delay, keeps it while the pointer stays
// (or, for a hoverable tooltip, while the pointer is inside the tooltip), and
// hides it again. Its state is an `ActiveTooltip` in a cell kept in the
// element's `InteractiveElementState`; the element's paint registers the
// mouse handlers that drive it and its prepaint hands a shown tooltip to the
// window every frame, which lays it out and asks the visibility check whether
// to keep it.
//
// While a tooltip is on screen, or shortly after one was hidden, the next one
// is shown at once. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "duve/any_view.h"
#include "duve/frame.h"
#include "duve/geometry.h"
#include "scheduler/task.h"
#include "scheduler/time.h"

namespace duve {

enum class TooltipPlacement : uint8_t { Above, Below };

inline constexpr scheduler::Duration kTooltipDelay = std::chrono::milliseconds(150);
inline constexpr scheduler::Duration kTooltipRecentHide = std::chrono::milliseconds(300);
inline constexpr scheduler::Duration kHoverableTooltipHideDelay = std::chrono::milliseconds(500);
inline constexpr scheduler::Duration kTooltipLinger = std::chrono::milliseconds(60);

struct TooltipBuilder {
  std::shared_ptr<std::function<AnyView(Window&, App&)>> build;
  bool hoverable = false;
  scheduler::Duration delay = kTooltipDelay;
  bool skip_delay_when_recent = true;
  std::optional<TooltipPlacement> placement;
};

// A tooltip being shown: what the window needs to draw and keep it.
struct AnyTooltip {
  AnyView view;
  Point<Pixels> mouse_position;
  std::shared_ptr<TooltipRequest::CheckVisible> check_visible;
  std::optional<std::pair<Bounds<Pixels>, TooltipPlacement>> anchor;
};

struct ActiveTooltip {
  struct WaitingForShow {
    scheduler::Task<void> task;
  };
  struct Visible {
    bool is_hoverable = false;
    scheduler::Instant shown_at;
    AnyTooltip tooltip;
  };
  struct WaitingForHide {
    scheduler::Task<void> task;
    scheduler::Instant shown_at;
    AnyTooltip tooltip;
  };
  std::variant<WaitingForShow, Visible, WaitingForHide> state;
};

using ActiveTooltipCell = std::shared_ptr<std::optional<ActiveTooltip>>;
using TooltipHoverTest = std::shared_ptr<std::function<bool(Window&)>>;
// The view and whether it is hoverable, or nothing for no tooltip.
using TooltipBuild = std::shared_ptr<std::function<std::optional<std::pair<AnyView, bool>>(Window&, App&)>>;

// Registers the mouse move, mouse down and scroll wheel handlers that open
// and close the element's tooltip. `hovered` uses the frame's hit test;
// `hovered_during_prepaint` only bounds, for the window's visibility check.
void register_tooltip_mouse_handlers(const ActiveTooltipCell& cell, std::optional<uint64_t> tooltip_id,
                                     TooltipBuild build, scheduler::Duration delay, bool skip_delay_when_recent,
                                     TooltipHoverTest hovered, TooltipHoverTest hovered_during_prepaint,
                                     std::optional<std::pair<Bounds<Pixels>, TooltipPlacement>> anchor,
                                     Window& window);

// Hands a shown tooltip to the window for this frame; its id, else none.
std::optional<uint64_t> set_tooltip_on_window(const ActiveTooltipCell& cell, Window& window);

void clear_active_tooltip(const ActiveTooltipCell& cell, Window& window, App& app);

}  // namespace duve
