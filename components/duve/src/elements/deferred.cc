#include "duve/elements/deferred.h"

#include "duve/window.h"

namespace duve {

std::pair<LayoutId, std::monostate> Deferred::request_layout(const std::optional<GlobalElementId>&, Window& window,
                                                             App& app) {
  return {child_->request_layout(window, app), {}};
}

std::monostate Deferred::prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&,
                                  Window& window, App&) {
  AnyElement child = std::move(*child_);
  child_.reset();
  window.defer_draw(std::move(child), window.element_offset(), priority_);
  return {};
}

}  // namespace duve
