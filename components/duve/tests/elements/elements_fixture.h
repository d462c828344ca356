#pragma once
// Helpers for element tests: `Pane`, a container that pushes a text style
// through all three phases and may clip and fade its children (what the
// element library's container does), and text-style shorthands.

#include <optional>
#include <span>
#include <vector>

#include "window/window_fixture.h"

namespace duve::testing {

struct Pane : ParentElement<Pane> {
  Style style;
  std::optional<TextStyleRefinement> text;
  bool clip = false;
  std::optional<float> opacity;
  std::vector<AnyElement> items;

  Pane() = default;
  explicit Pane(Style s) : style(std::move(s)) {}

  void extend(std::span<AnyElement> more) {
    for (auto& item : more) items.push_back(std::move(item));
  }

  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return std::nullopt; }

  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app) {
    return window.with_text_style(text, [&] {
      std::vector<LayoutId> ids;
      for (auto& item : items) ids.push_back(item.request_layout(window, app));
      return std::pair(window.request_layout(style, ids, app), std::monostate{});
    });
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&,
                          Window& window, App& app) {
    window.with_text_style(text, [&] {
      window.with_content_mask(mask(bounds), [&] {
        for (auto& item : items) (void)item.prepaint(window, app);
      });
    });
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&, std::monostate&,
             Window& window, App& app) {
    window.with_text_style(text, [&] {
      window.with_element_opacity(opacity, [&] {
        window.with_content_mask(mask(bounds), [&] {
          for (auto& item : items) item.paint(window, app);
        });
      });
    });
  }

  std::optional<ContentMask<Pixels>> mask(Bounds<Pixels> bounds) const {
    return clip ? std::optional(ContentMask<Pixels>{bounds}) : std::nullopt;
  }
};

// 10 px text on 20 px lines: the fake text system makes every ASCII
// character 5 px wide.
inline TextStyleRefinement small_text() {
  TextStyleRefinement t;
  t.font_size = px(10);
  t.line_height = px(20);
  return t;
}

inline Pane text_pane(Style style, TextStyleRefinement text = small_text()) {
  Pane pane(std::move(style));
  pane.text = std::move(text);
  return pane;
}

inline Style column(float w, float h) {
  Style s = sized(w, h);
  s.display = Display::Flex;
  s.flex_direction = FlexDirection::Column;
  s.align_items = AlignItems::FlexStart;
  return s;
}

}  // namespace duve::testing
