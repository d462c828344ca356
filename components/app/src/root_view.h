#pragma once
// The window's content until the workspace arrives: the application's name
// on its background, centred.

#include <optional>
#include <utility>
#include <variant>

#include "duve/app.h"
#include "duve/element.h"
#include "duve/window.h"

namespace app {

// Fills its bounds with the background and draws `title` in the middle.
struct TitleCard {
  duve::SharedString title;

  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;

  std::optional<duve::ElementId> id() const { return std::nullopt; }
  std::pair<duve::LayoutId, std::monostate> request_layout(const std::optional<duve::GlobalElementId>&,
                                                           duve::Window& window, duve::App& app);
  std::monostate prepaint(const std::optional<duve::GlobalElementId>&, duve::Bounds<duve::Pixels>, std::monostate&,
                          duve::Window&, duve::App&) {
    return {};
  }
  void paint(const std::optional<duve::GlobalElementId>&, duve::Bounds<duve::Pixels> bounds, std::monostate&,
             std::monostate&, duve::Window& window, duve::App& app);
};

struct RootView {
  duve::SharedString title;
  duve::AnyElement render(duve::Window&, duve::Context<RootView>&) { return duve::into_any_element(TitleCard{title}); }
};

}  // namespace app
