#pragma once
// `Frame`: everything one drawing pass of a window produced.
//
// A window keeps two: the rendered frame (the last complete one, which event
// dispatch, hit testing and the platform read) and the next frame (the one
// being drawn). Every list here is appended to in drawing order and emptied,
// not freed, when the frame is cleared, so their storage is reused frame
// after frame; a view's share of each list is one contiguous run, which is
// what lets a cached view replay it (`Window::reuse_prepaint`,
// `Window::reuse_paint`).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "duve/any_view.h"
#include "duve/dispatch_phase.h"
#include "duve/draw_index.h"
#include "duve/element.h"
#include "duve/key_dispatch.h"
#include "duve/platform/input.h"
#include "duve/scene.h"
#include "duve/style.h"
#include "duve/tab_stop.h"
#include "duve/type_id.h"
#include "scheduler/time.h"
#include "util/unique_function.h"

namespace duve {

class PlatformInputHandler;

using HitboxId = uint64_t;

enum class HitboxMode : uint8_t {
  Plain = 0,
  // Nothing below it counts as hovered, and the hit test stops here.
  BlocksMouse = 1,
  // Nothing below it counts as hovered, but the hit test goes on (scrolling
  // still reaches containers below).
  BlocksMouseExceptScroll = 2,
};

// An area an element claims for the pointer in one frame.
struct Hitbox {
  HitboxId id = 0;
  Bounds<Pixels> bounds;
  ContentMask<Pixels> content_mask;
  HitboxMode mode = HitboxMode::Plain;

  // Among the hovered part of the window's current hit test.
  bool is_hovered(const Window& window) const;
  // Anywhere in the window's current hit test.
  bool should_handle_scroll(const Window& window) const;
};

// The hitboxes under a point, topmost first; the first `hover_count` of them
// count as hovered.
struct HitTestResult {
  std::vector<HitboxId> hitbox_ids;
  size_t hover_count = 0;

  bool operator==(const HitTestResult&) const = default;
};

using MouseListener = util::UniqueFunction<void(const PlatformInput& event, DispatchPhase phase, Window& window, App& app)>;

struct CursorStyleRequest {
  // None: for the whole window, whatever is hovered.
  std::optional<HitboxId> hitbox_id;
  CursorStyle style = CursorStyle::Arrow;
};

// A tooltip an element wants shown; the window picks one per frame.
struct TooltipRequest {
  using CheckVisible = util::UniqueFunction<bool(const Bounds<Pixels>& bounds, Window& window, App& app)>;

  scheduler::Instant shown_at;
  AnyView view;
  std::shared_ptr<CheckVisible> check_visible;
  Point<Pixels> mouse_position;
  // The element's bounds, and whether the tooltip goes below it.
  std::optional<std::pair<Bounds<Pixels>, bool>> anchor;
  uint64_t id = 0;
  bool pending_hide = false;
};

// An element drawn after the whole tree, above it.
struct DeferredDraw {
  EntityId current_view;
  uint64_t priority = 0;
  DispatchNodeId parent_node = 0;
  std::vector<ElementId> element_id_stack;
  std::vector<TextStyleRefinement> text_style_stack;
  // Absent in a copy replayed from a cached view.
  std::optional<AnyElement> element;
  Point<Pixels> absolute_offset;
  IndexRange<PrepaintIndex> prepaint_range;
  IndexRange<PaintIndex> paint_range;
  Pixels rem_size;
};

// State an element keeps across frames, under its global id and state type.
struct ElementStateKey {
  GlobalElementId id;
  TypeId type;

  friend bool operator==(const ElementStateKey& a, const ElementStateKey& b) {
    return a.type == b.type && a.id == b.id;
  }
};

struct ElementStateKeyHash {
  size_t operator()(const ElementStateKey& k) const { return k.id.hash() * 31 + k.type.hash(); }
};

// The box a state lives in; empty only while its value is lent out.
struct ElementStateBox {
  virtual ~ElementStateBox() = default;
  virtual bool empty() const = 0;
};

template <class T>
struct TypedElementStateBox final : ElementStateBox {
  std::optional<T> value;
  bool empty() const override { return !value.has_value(); }
};

struct Frame {
  Frame(std::shared_ptr<SharedKeymap> keymap, std::shared_ptr<const ActionRegistry> action_registry);
  ~Frame();

  // The hitboxes under `position`, topmost first.
  HitTestResult hit_test(Point<Pixels> position) const;
  // Empties every list (keeping storage) and drops element states.
  void clear();

  std::unordered_map<ElementStateKey, std::unique_ptr<ElementStateBox>, ElementStateKeyHash> element_states;
  std::vector<ElementStateKey> accessed_element_states;
  // An empty entry was moved out by a cached view's replay.
  std::vector<MouseListener> mouse_listeners;
  DispatchTree dispatch_tree;
  Scene scene;
  std::vector<Hitbox> hitboxes;
  std::vector<std::pair<uint8_t, Hitbox>> window_control_hitboxes;
  std::vector<DeferredDraw> deferred_draws;
  std::vector<Bounds<Pixels>> input_passthrough_blocking;
  std::vector<std::unique_ptr<PlatformInputHandler>> input_handlers;
  std::vector<std::optional<TooltipRequest>> tooltip_requests;
  std::vector<CursorStyleRequest> cursor_styles;
  TabStopMap tab_stops;
  std::optional<FocusId> focus;
  std::optional<Bounds<Pixels>> input_passthrough_region;
  bool window_active = false;
};

}  // namespace duve
