#pragma once
// `List`: the element that draws a `ListState` — a vertically scrolling list
// of any number of items of varying height, of which only the visible ones
// (plus `overscan` pixels above and below) are rendered each frame. Heights
// learned by rendering go back into the state's sum tree, so scroll
// positions stay consistent as more of the list is seen.
//
//   List(state, [this](uint64_t ix, Window& w, App& app) { return render_row(ix, w, app); })
//       .size_full()
//
// The owning view builds a `List` in every render; only the state persists.
// Main thread only. The state is held while items are rendered, laid out and
// prepainted, so item code must not use the same `ListState`.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <variant>

#include "duve/element.h"
#include "duve/elements/list_state.h"
#include "duve/frame.h"
#include "duve/styled.h"

namespace duve {

// How the element is sized: from its items (their widest width and their
// total height, capped by the space offered) or from its style alone.
enum class ListSizing : uint8_t { FitItems = 0, StyleOnly = 1 };

using ListItemRenderer = std::function<AnyElement(uint64_t index, Window& window, App& app)>;

// One rendered item of this frame, ready for prepaint and paint.
struct PlacedItem {
  uint64_t index = 0;
  AnyElement element;
  Size<Pixels> size;
};

struct LayoutItemsResponse {
  std::deque<PlacedItem> placed_items;
  // Where the items are drawn from; a negative offset draws a short
  // bottom-anchored list against the bottom edge.
  ListOffset resolved_top;
  Pixels widest_item;
};

struct ListPrepaintState {
  Hitbox list_hitbox;
  LayoutItemsResponse items_layout;
};

class List : public Styled<List> {
 public:
  List(ListState state, ListItemRenderer item_renderer)
      : list_state_(std::move(state)), item_renderer_(std::move(item_renderer)) {}

  StyleRefinement& style() { return style_refinement_; }
  List& with_sizing(ListSizing sizing) & {
    sizing_ = sizing;
    return *this;
  }
  List&& with_sizing(ListSizing sizing) && { return std::move(with_sizing(sizing)); }

  using RequestLayoutState = std::monostate;
  using PrepaintState = ListPrepaintState;
  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app);
  ListPrepaintState prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&,
                             Window& window, App& app);
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&, ListPrepaintState& state,
             Window& window, App& app);

 private:
  ListState list_state_;
  ListItemRenderer item_renderer_;
  StyleRefinement style_refinement_;
  ListSizing sizing_ = ListSizing::FitItems;
};

}  // namespace duve
