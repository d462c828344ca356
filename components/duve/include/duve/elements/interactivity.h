#pragma once
// `Interactivity`: what turns a plain layout box into an interactive element.
//
// It holds the element's identity, key context, focus and tab settings,
// scroll state, the style refinements that apply only in certain states
// (focused, hovered, pressed, dragged over), every listener the view's render
// attached, and the tooltip builder. `Div` is an `Interactivity` plus
// children; other elements (images, SVG icons, lists) embed one and drive it
// through its three steps each frame:
//
//   request_layout  -> computes the style and requests the node
//   prepaint        -> inserts the hitbox, clamps the scroll offset
//   paint           -> paints the box and registers the frame's listeners
//
// An `Interactivity` lives for one frame. What must outlive the frame (press
// and hover flags, a press that may become a click, the scroll offset, an own
// focus handle, the tooltip state) lives in `InteractiveElementState`, kept
// by the window under the element's global id; an element without an id has
// none. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "duve/action.h"
#include "duve/dispatch_phase.h"
#include "duve/element.h"
#include "duve/elements/scroll_handle.h"
#include "duve/elements/tooltip.h"
#include "duve/focus.h"
#include "duve/frame.h"
#include "duve/keymap/context.h"
#include "duve/platform/input.h"
#include "duve/shared_string.h"
#include "duve/style.h"
#include "duve/type_id.h"
#include "layout_engine/function_ref.h"
#include "util/unique_function.h"

namespace duve {

// A click: a press and release over the element, or Enter/Space released
// while it is focused.
struct MouseClick {
  MouseDownEvent down;
  MouseUpEvent up;
};
struct KeyboardClick {
  Bounds<Pixels> bounds;
  // "enter" or "space".
  std::string key;
};
struct ClickEvent {
  std::variant<MouseClick, KeyboardClick> event;

  bool is_keyboard() const { return std::holds_alternative<KeyboardClick>(event); }
  // The press's click count; 1 for a keyboard click.
  size_t click_count() const;
  KeyModifiers modifiers() const;
  Point<Pixels> position() const;
};

struct ClickedState {
  bool group = false;
  bool element = false;
};

struct HoverStyleState {
  bool group = false;
  bool element = false;
};

struct GroupStyle {
  SharedString group;
  std::unique_ptr<StyleRefinement> style;
};

// A pointer farther than this from the press position starts a drag.
inline constexpr double kDragThreshold = 2.0;

template <class E>
using MouseEventListener = util::UniqueFunction<void(const E&, DispatchPhase, const Hitbox&, Window&, App&)>;
template <class E>
using KeyEventListener = util::UniqueFunction<void(const E&, DispatchPhase, Window&, App&)>;
using ModifiersListener = util::UniqueFunction<void(const ModifiersChangedEvent&, Window&, App&)>;
using ActionFn = util::UniqueFunction<void(const Action&, DispatchPhase, Window&, App&)>;
using ClickListener = std::shared_ptr<util::UniqueFunction<void(const ClickEvent&, Window&, App&)>>;
// Dragged values travel type-erased with their type.
using DropListener = util::UniqueFunction<void(const std::shared_ptr<void>&, Window&, App&)>;
using CanDropPredicate = util::UniqueFunction<bool(const std::shared_ptr<void>&, Window&, App&)>;
using DragOverStyle = util::UniqueFunction<StyleRefinement(const std::shared_ptr<void>&, Window&, App&)>;
using HoverListener = util::UniqueFunction<void(bool, Window&, App&)>;

struct DragListener {
  std::shared_ptr<void> value;
  TypeId value_type;
  // Builds the view shown under the pointer from the value and the cursor
  // offset (pointer minus the element's origin).
  util::UniqueFunction<AnyView(const std::shared_ptr<void>&, Point<Pixels>, Window&, App&)> build;
};

// Window-control areas an element can claim (the window's hit test for
// client-side decorations answers with them).
enum class WindowControlArea : uint8_t { Drag = 0, Close = 1, Max = 2, Min = 3 };

// What an interactive element keeps across frames under its global id.
struct InteractiveElementState {
  std::optional<FocusHandle> focus_handle;
  std::optional<std::shared_ptr<ClickedState>> clicked_state;
  std::optional<std::shared_ptr<HoverStyleState>> hover_style_state;
  std::optional<std::shared_ptr<bool>> hover_state;
  std::optional<std::shared_ptr<std::optional<MouseDownEvent>>> pending_mouse_down;
  std::optional<std::shared_ptr<Point<Pixels>>> scroll_offset;
  std::optional<ActiveTooltipCell> active_tooltip;
};

// The app-wide registry of hover groups: the hitbox each group name stands
// for while its element paints its content. Nested groups of the same name
// shadow outer ones.
class GroupHitboxes {
 public:
  static std::optional<HitboxId> get(const SharedString& group, App& app);
  static void push(const SharedString& group, HitboxId id, App& app);
  // Popping a name that was never pushed ends the program.
  static void pop(const SharedString& group, App& app);

 private:
  static const GroupHitboxes& registry(App& app);
  mutable std::unordered_map<SharedString, std::vector<HitboxId>, SharedStringHash> stacks_;
};

struct Interactivity {
  // ---- identity and per-frame results
  std::optional<ElementId> element_id;
  std::optional<KeyContext> key_context;
  std::optional<SharedString> group;
  std::optional<uint64_t> tooltip_id;
  std::optional<bool> active;
  std::optional<bool> hovered;
  Size<Pixels> content_size;

  // ---- focus and tab order
  std::optional<FocusHandle> tracked_focus_handle;
  bool focusable = false;
  std::optional<int64_t> tab_index;
  bool tab_group = false;
  bool tab_stop = false;

  // ---- scrolling
  std::optional<ScrollHandle> tracked_scroll_handle;
  std::optional<ScrollAnchor> scroll_anchor;
  std::optional<std::shared_ptr<Point<Pixels>>> scroll_offset;

  // ---- styles
  std::unique_ptr<StyleRefinement> base_style = std::make_unique<StyleRefinement>();
  std::unique_ptr<StyleRefinement> focus_style;
  std::unique_ptr<StyleRefinement> in_focus_style;
  std::unique_ptr<StyleRefinement> focus_visible_style;
  std::unique_ptr<StyleRefinement> hover_style;
  std::optional<GroupStyle> group_hover_style;
  std::unique_ptr<StyleRefinement> active_style;
  std::optional<GroupStyle> group_active_style;
  std::vector<std::pair<TypeId, DragOverStyle>> drag_over_styles;
  std::vector<std::pair<TypeId, GroupStyle>> group_drag_over_styles;

  // ---- listeners, emptied when the element is painted
  std::vector<MouseEventListener<MouseDownEvent>> mouse_down_listeners;
  std::vector<MouseEventListener<MouseUpEvent>> mouse_up_listeners;
  std::vector<MouseEventListener<MousePressureEvent>> mouse_pressure_listeners;
  std::vector<MouseEventListener<MouseMoveEvent>> mouse_move_listeners;
  std::vector<MouseEventListener<ScrollWheelEvent>> scroll_wheel_listeners;
  std::vector<KeyEventListener<KeyDownEvent>> key_down_listeners;
  std::vector<KeyEventListener<KeyUpEvent>> key_up_listeners;
  std::vector<ModifiersListener> modifiers_changed_listeners;
  std::vector<std::pair<ActionTypeId, ActionFn>> action_listeners;
  std::vector<std::pair<TypeId, DropListener>> drop_listeners;
  CanDropPredicate can_drop_predicate;
  std::vector<ClickListener> click_listeners;
  std::optional<DragListener> drag_listener;
  HoverListener hover_listener;
  std::optional<TooltipBuilder> tooltip_builder;

  // ---- hit testing and window chrome
  HitboxMode hitbox_behavior = HitboxMode::Plain;
  std::optional<WindowControlArea> window_control;

  // ---- the three steps
  using LayoutFn = layout_engine::FunctionRef<LayoutId(Style&, Window&, App&)>;
  using PrepaintFn = layout_engine::FunctionRef<void(const Style&, Point<Pixels> scroll_offset,
                                                     const std::optional<Hitbox>&, Window&, App&)>;
  using PaintFn = layout_engine::FunctionRef<void(const Style&, Window&, App&)>;

  LayoutId request_layout(const std::optional<GlobalElementId>& global_id, Window& window, App& app, LayoutFn layout);
  // Returns the hitbox it inserted, if the element needs one.
  std::optional<Hitbox> prepaint(const std::optional<GlobalElementId>& global_id, Bounds<Pixels> bounds,
                                 Size<Pixels> content_size, Window& window, App& app, PrepaintFn prepaint);
  void paint(const std::optional<GlobalElementId>& global_id, Bounds<Pixels> bounds,
             const std::optional<Hitbox>& hitbox, Window& window, App& app, PaintFn content);

  // The style for this phase: refinements of the states that apply, in order.
  Style compute_style(const std::optional<GlobalElementId>& global_id, const std::optional<Hitbox>& hitbox,
                      Window& window, App& app);
  Style compute_style_internal(const std::optional<Hitbox>& hitbox, InteractiveElementState* state, Window& window,
                               App& app);
  // Clamps the scroll offset to the content's range and returns it.
  Point<Pixels> clamp_scroll_position(Bounds<Pixels> bounds, const Style& style, Window& window);
  bool needs_hitbox(const Style& style) const;

  // Parts of paint, in the order paint calls them.
  void paint_hover_group_handler(Window& window, App& app);
  void paint_mouse_listeners(const Hitbox& hitbox, InteractiveElementState* state, Window& window, App& app);
  void paint_scroll_listener(const Hitbox& hitbox, const Style& style, Window& window);
  void paint_keyboard_listeners(Window& window);
};

// The clip for an element's content: none when both axes overflow visibly;
// inside the borders on the axes that do not.
std::optional<ContentMask<Pixels>> overflow_mask(const Style& style, Bounds<Pixels> bounds, Pixels rem_size);

}  // namespace duve
