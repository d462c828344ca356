#pragma once
// `UniformList`: a virtualised vertical list whose rows all share the height
// of one measured row. Only the rows in view are rendered each frame.
//
//   UniformListScrollHandle scroll;            // kept by the view
//   uniform_list("lines", lines.size(), [this](UniformListRange r, Window& w, App& app) {
//     std::vector<AnyElement> rows;
//     for (size_t i = r.start; i < r.end; ++i) rows.push_back(into_any_element(render_line(i)));
//     return rows;
//   }).size_full().track_scroll(scroll);
//   scroll.scroll_to_item(120);                // served at the next prepaint
//
// The scroll offset lives in the list's `Interactivity` (or in the tracked
// handle's container scroll), so wheel scrolling works as for any scrolling
// container. Built by a view's render, used for one frame. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "duve/element.h"
#include "duve/elements/interactive_element.h"
#include "duve/elements/interactivity.h"
#include "duve/elements/scroll_handle.h"
#include "duve/styled.h"

namespace duve {

// Half-open range of row indices.
struct UniformListRange {
  size_t start = 0;
  size_t end = 0;
  friend bool operator==(const UniformListRange&, const UniformListRange&) = default;
};

enum class ScrollPlacement : uint8_t { Top = 0, Center = 1, Bottom = 2, Nearest = 3 };

struct UniformListScrollRequest {
  size_t item_index = 0;
  // Rows at the top of the viewport that count as covered (a sticky header).
  size_t item_offset = 0;
  ScrollPlacement placement = ScrollPlacement::Top;
  // Scroll even when the row is already visible.
  bool strict = false;
};

struct UniformListSizes {
  // The list's bounds less borders and padding.
  Size<Pixels> viewport;
  Size<Pixels> content;
};

struct UniformListScrollState {
  std::optional<UniformListScrollRequest> pending_scroll;
  ScrollHandle container_scroll;
  std::optional<UniformListSizes> last_sizes;
  // Rows run bottom-up: row 0 is drawn at the bottom.
  bool flipped = false;
};

// The list's shared scroll state. The owning view keeps one; every frame's
// list gets a copy through `track_scroll`. Copies share one state.
class UniformListScrollHandle {
 public:
  UniformListScrollHandle() : state_(std::make_shared<UniformListScrollState>()) {}

  // Brings `index` to the top of the viewport unless it is already visible.
  void scroll_to_item(size_t index, ScrollPlacement placement = ScrollPlacement::Top) {
    state_->pending_scroll = UniformListScrollRequest{.item_index = index, .placement = placement};
  }
  void request_scroll(UniformListScrollRequest request) { state_->pending_scroll = request; }
  void set_flipped(bool flipped) { state_->flipped = flipped; }

  // The sizes seen by the list's most recent prepaint.
  std::optional<UniformListSizes> last_sizes() const { return state_->last_sizes; }
  Point<Pixels> offset() const { return state_->container_scroll.offset(); }
  void set_offset(Point<Pixels> offset) { state_->container_scroll.set_offset(offset); }

  UniformListScrollState& state() const { return *state_; }

 private:
  std::shared_ptr<UniformListScrollState> state_;
};

// Something drawn over the visible rows (indent guides, sticky headers).
class UniformListDecoration {
 public:
  virtual ~UniformListDecoration() = default;
  virtual AnyElement compute(UniformListRange visible, Bounds<Pixels> bounds, Point<Pixels> scroll_offset,
                             Pixels item_height, size_t item_count, Window& window, App& app) = 0;
};

// How the list's node is sized: from the rows (item height times count,
// capped by the space offered) or from its style alone.
enum class ListSizingBehavior : uint8_t { Infer = 0, Auto = 1 };
// `Unconstrained` lets rows be wider than the list and scroll horizontally.
enum class ListHorizontalSizingBehavior : uint8_t { FitList = 0, Unconstrained = 1 };

struct UniformListFrameState {
  std::vector<AnyElement> items;
  std::vector<AnyElement> decorations;
};

using UniformListRenderFn = std::function<std::vector<AnyElement>(UniformListRange, Window&, App&)>;

// ---- the scroll arithmetic, shared by the element and its tests

// Rows in view for a vertical offset `y` (zero or negative).
UniformListRange uniform_list_visible_range(Pixels y, Pixels top_padding, Pixels viewport_height,
                                            Pixels item_height, size_t item_count);
// The vertical offset after serving `request`; `y` when it asks for no move.
Pixels uniform_list_scroll_target(const UniformListScrollRequest& request, bool flipped, Pixels y,
                                  Pixels viewport_height, Pixels item_height, size_t item_count);
// Moves `y` up when the content got shorter than the scrolled position.
// A list shorter than its viewport is never pushed down.
Pixels uniform_list_settle_offset(Pixels y, Pixels viewport_height, Pixels content_height);

class UniformList : public Styled<UniformList>, public InteractiveElement<UniformList> {
 public:
  UniformList(ElementId id, size_t item_count, UniformListRenderFn render_items);
  UniformList(UniformList&&) = default;
  UniformList& operator=(UniformList&&) = default;

  Interactivity& interactivity() { return interactivity_; }
  StyleRefinement& style() { return *interactivity_.base_style; }

  UniformList& track_scroll(const UniformListScrollHandle& handle) &;
  UniformList&& track_scroll(const UniformListScrollHandle& handle) && {
    return std::move(track_scroll(handle));
  }
  UniformList& with_width_from_item(std::optional<size_t> index) & {
    item_to_measure_ = index.value_or(0);
    return *this;
  }
  UniformList&& with_width_from_item(std::optional<size_t> index) && {
    return std::move(with_width_from_item(index));
  }
  UniformList& with_sizing_behavior(ListSizingBehavior sizing) & {
    sizing_ = sizing;
    return *this;
  }
  UniformList&& with_sizing_behavior(ListSizingBehavior sizing) && { return std::move(with_sizing_behavior(sizing)); }
  UniformList& with_horizontal_sizing_behavior(ListHorizontalSizingBehavior sizing) &;
  UniformList&& with_horizontal_sizing_behavior(ListHorizontalSizingBehavior sizing) && {
    return std::move(with_horizontal_sizing_behavior(sizing));
  }
  UniformList& with_decoration(std::shared_ptr<UniformListDecoration> decoration) & {
    decorations_.push_back(std::move(decoration));
    return *this;
  }
  UniformList&& with_decoration(std::shared_ptr<UniformListDecoration> decoration) && {
    return std::move(with_decoration(std::move(decoration)));
  }

  // The size of one rendered row; (0, 0) for an empty list.
  Size<Pixels> measure_item(Window& window, App& app);

  // ---- element
  using RequestLayoutState = UniformListFrameState;
  using PrepaintState = std::optional<Hitbox>;
  std::optional<ElementId> id() const { return interactivity_.element_id; }
  std::pair<LayoutId, UniformListFrameState> request_layout(const std::optional<GlobalElementId>& global_id,
                                                            Window& window, App& app);
  std::optional<Hitbox> prepaint(const std::optional<GlobalElementId>& global_id, Bounds<Pixels> bounds,
                                 UniformListFrameState& state, Window& window, App& app);
  void paint(const std::optional<GlobalElementId>& global_id, Bounds<Pixels> bounds, UniformListFrameState& state,
             std::optional<Hitbox>& hitbox, Window& window, App& app);

 private:
  void prepaint_rows(Bounds<Pixels> bounds, Bounds<Pixels> padded, Edges<Pixels> padding, Size<Pixels> item_size,
                     Size<Pixels> content_size,
                     const std::optional<UniformListScrollRequest>& request, bool flipped,
                     UniformListFrameState& state, Window& window, App& app);

  size_t item_count_ = 0;
  size_t item_to_measure_ = 0;
  UniformListRenderFn render_items_;
  std::vector<std::shared_ptr<UniformListDecoration>> decorations_;
  Interactivity interactivity_;
  std::optional<UniformListScrollHandle> scroll_handle_;
  ListSizingBehavior sizing_ = ListSizingBehavior::Infer;
  ListHorizontalSizingBehavior horizontal_sizing_ = ListHorizontalSizingBehavior::FitList;
};

UniformList uniform_list(ElementId id, size_t item_count, UniformListRenderFn render_items);

}  // namespace duve
