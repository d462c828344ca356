#include "duve/window/prompt_surface.h"

namespace duve {

namespace {

Style covering_the_window() {
  Style style;
  style.position = Position::Absolute;
  style.inset.top = px(0);
  style.inset.left = px(0);
  style.size = {relative(1.0f), relative(1.0f)};
  return style;
}

}  // namespace

std::pair<LayoutId, PromptSurface::Layout> PromptSurface::request_layout(const std::optional<GlobalElementId>&,
                                                                         Window& window, App& app) {
  Layout layout;
  layout.box = content_->request_box_layout(layout.buttons, window, app);

  // Spaced around on both axes: centred while the box fits, and kept at the
  // top left (not cut on every side) when the window is smaller than it.
  Style row;
  row.size.width = relative(1.0f);
  row.display = Display::Flex;
  row.justify_content = JustifyContent::SpaceAround;
  LayoutId box_row = window.request_layout(row, std::span(&layout.box, 1), app);
  Style column = covering_the_window();
  column.display = Display::Flex;
  column.flex_direction = FlexDirection::Column;
  column.justify_content = JustifyContent::SpaceAround;
  LayoutId centring = window.request_layout(column, std::span(&box_row, 1), app);

  layout.backdrop = window.request_layout(covering_the_window(), {}, app);
  Style root;
  root.size = {relative(1.0f), relative(1.0f)};
  LayoutId children[] = {layout.backdrop, centring};
  layout.root = window.request_layout(root, children, app);
  return {layout.root, std::move(layout)};
}

PromptSurface::Painted PromptSurface::prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, Layout& layout,
                                               Window& window, App&) {
  // The backdrop keeps the content below from the pointer.
  Painted painted{
      window.insert_hitbox(element_detail::element_bounds(window, layout.backdrop), HitboxMode::BlocksMouse),
      window.insert_hitbox(element_detail::element_bounds(window, layout.box), HitboxMode::Plain),
      {}};
  for (LayoutId button : layout.buttons) {
    painted.buttons.push_back(window.insert_hitbox(element_detail::element_bounds(window, button), HitboxMode::Plain));
  }
  window.set_focus_handle(focus_);
  return painted;
}

void PromptSurface::paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, Layout&, Painted& painted,
                          Window& window, App& app) {
  window.paint_quad(fill(painted.backdrop.bounds, solid_background(look_.backdrop)));
  PaintQuad box = fill(painted.box.bounds, solid_background(look_.box));
  box.corner_radii = Corners<Pixels>::all(px(0.5f * window.rem_size().value));
  window.paint_quad(box);
  window.set_cursor_style(CursorStyle::Arrow, &painted.box);
  content_->paint_content(window, app);

  for (size_t i = 0; i < painted.buttons.size(); ++i) {
    const Hitbox& hitbox = painted.buttons[i];
    content_->paint_button(i, hitbox.bounds, window, app);
    window.set_cursor_style(CursorStyle::PointingHand, &hitbox);
    window.on_mouse_event<MouseUpEvent>([answer = answer_, hitbox, i](const MouseUpEvent& event, DispatchPhase phase,
                                                                      Window& window, App& app) {
      if (phase != DispatchPhase::Bubble || event.button != MouseButton::Left || !hitbox.is_hovered(window)) return;
      answer(i, app);
      app.stop_propagation();
    });
  }
}

}  // namespace duve
