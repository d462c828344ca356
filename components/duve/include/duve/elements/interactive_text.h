#pragma once
// `InteractiveText`: a `StyledText` whose byte ranges react to the pointer.
//
// Clickable ranges show the pointing hand and report completed clicks (press
// and release both over glyphs of the visible text); a hover listener hears
// which byte the pointer is over whenever that changes; a tooltip builder
// gives the tooltip for the byte the pointer rests on. The press, hover and
// tooltip memory lives in the window's element state under the element's id.
//
//   InteractiveText("link", StyledText(text))
//       .on_click({{6, 12}}, [](size_t range, Window&, App& app) { open_link(range, app); });
//
// Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "duve/any_view.h"
#include "duve/elements/text.h"
#include "duve/elements/tooltip.h"
#include "duve/frame.h"
#include "duve/platform/input.h"

namespace duve {

// A completed click: where the button went down and where it came up.
struct TextClickEvent {
  size_t down_index = 0;
  size_t up_index = 0;
};

// Kept under the element id from frame to frame; the cells are shared with
// the frame's listeners.
struct InteractiveTextState {
  std::shared_ptr<std::optional<size_t>> mouse_down_index = std::make_shared<std::optional<size_t>>();
  std::shared_ptr<std::optional<size_t>> hovered_index = std::make_shared<std::optional<size_t>>();
  ActiveTooltipCell active_tooltip = std::make_shared<std::optional<ActiveTooltip>>();
};

class InteractiveText {
 public:
  using ClickListener = std::function<void(std::span<const ByteRange>, const TextClickEvent&, Window&, App&)>;
  using HoverListener = std::function<void(std::optional<size_t>, const MouseMoveEvent&, Window&, App&)>;
  // The tooltip for the byte under the pointer, or none for that byte.
  using TooltipFn = std::function<std::optional<AnyView>(size_t, Window&, App&)>;

  InteractiveText(ElementId id, StyledText text) : element_id_(std::move(id)), text_(std::move(text)) {}

  // Makes `ranges` clickable; a click whose press and release both fall in a
  // range calls `listener` with that range's position in the list, once per
  // such range, in list order.
  InteractiveText&& on_click(std::vector<ByteRange> ranges, std::function<void(size_t, Window&, App&)> listener) &&;
  // Told the byte under the pointer (or none) whenever it changes.
  InteractiveText&& on_hover(HoverListener listener) && {
    hover_listener_ = std::move(listener);
    return std::move(*this);
  }
  // Shows `builder`'s view for the byte the pointer rests on, once it has
  // rested for the tooltip delay; never while a press is pending.
  InteractiveText&& tooltip(TooltipFn builder) && {
    tooltip_builder_ = std::make_shared<TooltipFn>(std::move(builder));
    return std::move(*this);
  }

  const TextLayout& text_layout() const { return text_.layout(); }

  using RequestLayoutState = std::monostate;
  using PrepaintState = Hitbox;
  std::optional<ElementId> id() const { return element_id_; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>& id, Window& window,
                                                     App& app);
  Hitbox prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, std::monostate& state,
                  Window& window, App& app);
  void paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, std::monostate& state, Hitbox& hitbox,
             Window& window, App& app);

 private:
  ElementId element_id_;
  StyledText text_;
  std::optional<ClickListener> click_listener_;
  std::vector<ByteRange> clickable_ranges_;
  std::optional<HoverListener> hover_listener_;
  std::shared_ptr<TooltipFn> tooltip_builder_;
  // The id the window gave this frame's tooltip.
  std::optional<uint64_t> tooltip_id_;

  void paint_tooltip(const InteractiveTextState& state, const TextLayout& layout, const Hitbox& hitbox,
                     Window& window);
};

}  // namespace duve
