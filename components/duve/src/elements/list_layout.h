#pragma once
// The list's layout pass over its state: which items to render, measure and
// place for a view of a given height, and where the view then stands.

#include <expected>
#include <optional>

#include "duve/elements/list.h"

namespace duve::list_layout {

// Renders, measures and places the items from the state's scroll position
// down through the view and the overscan band below it, fills a view the
// items below the anchor leave short, measures the overscan band above, and
// writes every measured size back into the tree. `width` absent measures at
// min-content width.
LayoutItemsResponse layout_items(ListStateRecord& record, const ListItemRenderer& renderer,
                                 std::optional<Pixels> width, Pixels available_height, Pixels padding_top,
                                 Pixels padding_bottom, Window& window, App& app);

// Lays the items out for `bounds` and prepaints the placed ones, as one
// window prepaint transaction. With `autoscroll`, the first item to ask the
// window to scroll a rectangle that lies outside `bounds` into view ends the
// pass: its registrations are rolled back and the answer is the scroll
// position that shows the rectangle. Requests raised otherwise are dropped.
std::expected<LayoutItemsResponse, ListOffset> prepaint_items(ListStateRecord& record,
                                                              const ListItemRenderer& renderer,
                                                              Bounds<Pixels> bounds, Edges<Pixels> padding,
                                                              bool autoscroll, Window& window, App& app);

}  // namespace duve::list_layout
