#pragma once
// `AnyView`: a view (an entity whose type renders elements) with its type
// erased, as an element. Drawing it renders the view and draws the result.
//
// A view made cached (`cached(style)`) stands in its parent's layout as one
// node of that style and, while nothing it read has changed, is not rendered
// at all: its share of the previous frame is replayed. This is what keeps
// redrawing a large window cheap when one small view changes.
//
//   AnyView sidebar = AnyView::from(sidebar_entity).cached(size_full_style);
//   parent.child(sidebar);
//
// Main thread only.

#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "duve/app/entity_map.h"
#include "duve/draw_index.h"
#include "duve/element.h"
#include "duve/style.h"
#include "duve/text_style.h"

namespace duve {

class AnyView {
 public:
  using RenderFn = AnyElement (*)(const AnyEntity& view, Window& window, App& app);

  AnyView(AnyEntity entity, RenderFn render) : entity_(std::move(entity)), render_(render) {}
  // From a view entity (defined in view.h).
  template <class V>
  static AnyView from(const Entity<V>& view);

  // Drawn from the cache while unchanged; laid out as one node of `style`.
  AnyView cached(StyleRefinement style) && {
    cached_style_ = std::make_shared<const StyleRefinement>(std::move(style));
    return std::move(*this);
  }

  EntityId entity_id() const { return entity_.entity_id(); }
  const AnyEntity& entity() const { return entity_; }
  bool is_cached() const { return cached_style_ != nullptr; }
  AnyElement render(Window& window, App& app) const { return render_(entity_, window, app); }

  // ---- as an element
  using RequestLayoutState = std::optional<AnyElement>;
  using PrepaintState = std::optional<AnyElement>;
  std::optional<ElementId> id() const { return ElementId::entity_view(entity_id()); }
  std::pair<LayoutId, RequestLayoutState> request_layout(const std::optional<GlobalElementId>& id, Window& window,
                                                         App& app);
  PrepaintState prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, RequestLayoutState& element,
                         Window& window, App& app);
  void paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, RequestLayoutState& element,
             PrepaintState& rendered, Window& window, App& app);

 private:
  AnyEntity entity_;
  RenderFn render_;
  std::shared_ptr<const StyleRefinement> cached_style_;
};

inline AnyElement into_any_element(AnyView view) { return AnyElement::make(std::move(view)); }

// What a cached view keeps between frames.
struct AnyViewState {
  // Entities first read while the view last rendered.
  std::unordered_set<EntityId> accessed_entities;
  IndexRange<PrepaintIndex> prepaint_range;
  IndexRange<PaintIndex> paint_range;
  // The cache key: bounds, clip and text style when it last rendered.
  Bounds<Pixels> bounds;
  Bounds<Pixels> content_mask;
  TextStyle text_style;
};

}  // namespace duve
