#include "elements/list_layout.h"

#include <optional>
#include <vector>

#include "duve/window.h"

namespace duve::list_layout {

using sum_tree::SeekBias;

namespace {

Size<AvailableSpace> item_space(std::optional<Pixels> width) {
  return {width ? AvailableSpace::definite(*width) : AvailableSpace::min_content(), AvailableSpace::min_content()};
}

Pixels larger(Pixels a, Pixels b) { return a < b ? b : a; }

// The scroll position that shows `above` pixels of the list above the top
// of item `ix` at the top of the content, stepping back over the items
// above it (rendering those never measured). A negative `above` starts the
// view that far inside the item; the list's start stops the walk.
ListOffset anchor_above(ListStateRecord& record, const ListItemRenderer& renderer, uint64_t ix, Pixels above,
                        Size<AvailableSpace> space, Window& window, App& app) {
  auto cursor = record.item_tree.cursor<Count>();
  cursor.seek(Count{ix}, SeekBias::Pass);
  while (Pixels() < above) {
    cursor.prev();
    const ListItem* item = cursor.current_item();
    if (item == nullptr) break;
    if (const ListItem::Sized* sized = item->as_sized()) {
      above -= sized->measured_size.height;
    } else {
      above -= renderer(cursor.position().value, window, app).layout_as_root(space, window, app).height;
    }
  }
  return {cursor.position().value, above < Pixels() ? -above : Pixels()};
}

}  // namespace

LayoutItemsResponse layout_items(ListStateRecord& record, const ListItemRenderer& renderer,
                                 std::optional<Pixels> width, Pixels available_height, Pixels padding_top,
                                 Pixels padding_bottom, Window& window, App& app) {
  std::deque<ListItem> measured;
  LayoutItemsResponse response;
  Pixels rendered = padding_top;
  ListOffset top = record.logical_scroll_top();
  Size<AvailableSpace> space = item_space(width);

  auto render = [&](uint64_t index) {
    AnyElement element = renderer(index, window, app);
    Size<Pixels> size = element.layout_as_root(space, window, app);
    response.widest_item = larger(response.widest_item, size.width);
    return PlacedItem{index, std::move(element), size};
  };

  // From the anchor down through the view and the overscan band below it.
  auto cursor = record.item_tree.cursor<Count>();
  cursor.seek(Count{top.item_ix}, SeekBias::Pass);
  for (uint64_t i = 0; const ListItem* item = cursor.current_item(); ++i) {
    Pixels visible = rendered - top.offset_in_item;
    if (visible >= available_height + record.overscan) break;
    bool below_view = visible >= available_height;
    const ListItem::Unsized* unsized = item->as_unsized();
    if (below_view && item->as_sized() != nullptr) {
      Size<Pixels> size = item->as_sized()->measured_size;
      rendered += size.height;
      response.widest_item = larger(response.widest_item, size.width);
      measured.push_back(*item);
    } else if (below_view && unsized->size_estimate) {
      rendered += unsized->size_estimate->height;
      response.widest_item = larger(response.widest_item, unsized->size_estimate->width);
      measured.push_back(*item);
    } else {
      PlacedItem placed = render(top.item_ix + i);
      if (i == 0) {
        std::optional<std::pair<uint64_t, float>> fraction = std::exchange(record.pending_fraction, std::nullopt);
        if (fraction && fraction->first == top.item_ix) {
          top.offset_in_item = placed.size.height * fraction->second;
          record.scroll_anchor = top;
        }
      }
      rendered += placed.size.height;
      measured.push_back(ListItem::sized(placed.size));
      if (!below_view) response.placed_items.push_back(std::move(placed));
    }
    cursor.next();
  }
  rendered += padding_bottom;
  cursor.seek(Count{top.item_ix}, SeekBias::Pass);

  // The items from the anchor down leave the view short: fill it from above.
  if (rendered - top.offset_in_item < available_height) {
    while (rendered < available_height) {
      cursor.prev();
      if (cursor.current_item() == nullptr) break;
      PlacedItem placed = render(cursor.position().value);
      rendered += placed.size.height;
      measured.push_front(ListItem::sized(placed.size));
      response.placed_items.push_front(std::move(placed));
    }
    top = {cursor.position().value, rendered - available_height};
    if (record.anchoring == ListAnchor::Top) {
      top.offset_in_item = larger(top.offset_in_item, Pixels());
      record.scroll_anchor = top;
    } else {
      record.scroll_anchor.reset();
    }
  }

  // Measure the overscan band above the view, without placing it.
  for (Pixels lead = top.offset_in_item; lead < record.overscan;) {
    cursor.prev();
    const ListItem* item = cursor.current_item();
    if (item == nullptr) break;
    Size<Pixels> size = item->as_sized() != nullptr ? item->as_sized()->measured_size
                                                    : render(cursor.position().value).size;
    lead += size.height;
    measured.push_front(ListItem::sized(size));
  }

  // Write the measured run back into the tree.
  uint64_t first = cursor.position().value;
  auto writer = record.item_tree.cursor<Count>();
  ListItemTree tree = writer.slice(Count{first}, SeekBias::Pass);
  uint64_t count = measured.size();
  tree.extend_items(std::move(measured));
  writer.seek_onward(Count{first + count}, SeekBias::Pass);
  tree.append(writer.take_rest());
  record.item_tree = std::move(tree);

  response.resolved_top = top;
  return response;
}

std::expected<LayoutItemsResponse, ListOffset> prepaint_items(ListStateRecord& record,
                                                              const ListItemRenderer& renderer,
                                                              Bounds<Pixels> bounds, Edges<Pixels> padding,
                                                              bool autoscroll, Window& window, App& app) {
  auto pass = [&]() -> std::expected<LayoutItemsResponse, ListOffset> {
    Pixels content_width = larger(Pixels(), bounds.size.width - padding.left - padding.right);
    LayoutItemsResponse response = layout_items(record, renderer, content_width, bounds.size.height, padding.top,
                                                padding.bottom, window, app);
    // Only requests raised while the items prepaint are this list's to serve.
    (void)window.take_autoscroll_request();
    if (!(bounds.size.height > padding.top + padding.bottom)) {
      response.placed_items.clear();
      return response;
    }
    Point<Pixels> origin{bounds.origin.x + padding.left,
                         bounds.origin.y + padding.top - response.resolved_top.offset_in_item};
    Size<AvailableSpace> space = item_space(content_width);
    Pixels content_height = bounds.size.height - padding.top - padding.bottom;
    for (PlacedItem& item : response.placed_items) {
      window.with_content_mask(ContentMask<Pixels>{bounds},
                               [&] { (void)item.element.prepaint_as_root(origin, space, window, app); });
      std::optional<Bounds<Pixels>> request = window.take_autoscroll_request();
      if (autoscroll && request) {
        if (request->top() < bounds.top()) {
          Pixels above = origin.y - request->top();
          return std::unexpected(anchor_above(record, renderer, item.index, above, space, window, app));
        }
        // A rectangle taller than the view shows its top, so that serving
        // the bottom does not push it out and the two alternate each frame.
        if (request->bottom() > bounds.bottom() && !(request->size.height > content_height)) {
          Pixels above = content_height - (request->bottom() - origin.y);
          return std::unexpected(anchor_above(record, renderer, item.index, above, space, window, app));
        }
      }
      origin.y += item.size.height;
    }
    return response;
  };
  return window.with_prepaint_transaction(pass);
}

}  // namespace duve::list_layout
