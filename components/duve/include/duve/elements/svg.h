#pragma once
// `Svg`: a vector icon drawn in one colour, the text colour of its style,
// from an asset of the application's asset source or from a file, and
// optionally scaled, moved and rotated about the element's centre. The
// window rasterises it once per size into its sprite atlas as an alpha mask.
//
//   svg().path("icons/close.svg").size(px(16)).text_color(fg).with_transformation(Transformation::rotated(angle));
//
// The element is an `Interactivity` (style, state styles, listeners,
// tooltips) whose content is `paint_content`, so a hover style's text
// colour recolours the icon.
//
// Main thread only; external files are read in the background through the
// asset cache (`SvgAsset`).

#include <memory>
#include <optional>
#include <vector>

#include "duve/element.h"
#include "duve/elements/interactive_element.h"
#include "duve/elements/interactivity.h"
#include "duve/geometry.h"
#include "duve/primitives.h"
#include "duve/shared_string.h"
#include "duve/style.h"
#include "duve/styled.h"
#include "scheduler/task.h"
#include "util/error.h"

namespace duve {

// Scale, then rotation, about the element's centre, then a shift.
struct Transformation {
  Size<float> scale{1.0f, 1.0f};
  Point<Pixels> translate;
  // Radians.
  float rotate = 0.0f;

  static Transformation scaled(Size<float> factors) { return {factors, {}, 0.0f}; }
  static Transformation translated(Point<Pixels> offset) { return {{1.0f, 1.0f}, offset, 0.0f}; }
  static Transformation rotated(float radians) { return {{1.0f, 1.0f}, {}, radians}; }

  // The matrix in device pixels about `center` (logical pixels) at
  // `scale_factor`: T(c·f + t·f) · R(θ) · S(sx, sy) · T(−c·f).
  TransformationMatrix into_matrix(Point<Pixels> center, float scale_factor) const;
};

// Reads external SVG files for the asset cache.
struct SvgAsset {
  using Source = SharedString;
  using Output = std::expected<std::shared_ptr<const std::vector<uint8_t>>, std::shared_ptr<const util::Error>>;
  static uint64_t hash(const Source& path);
  static scheduler::Task<Output> load(Source path, App& app);
};

class Svg : public Styled<Svg>, public InteractiveElement<Svg> {
 public:
  Svg() = default;
  Svg(Svg&&) = default;
  Svg& operator=(Svg&&) = default;

  Interactivity& interactivity() { return interactivity_; }
  const Interactivity& interactivity() const { return interactivity_; }
  StyleRefinement& style() { return *interactivity_.base_style; }

  Svg& id(ElementId id) & {
    interactivity_.element_id = std::move(id);
    return *this;
  }
  Svg&& id(ElementId id) && { return std::move(this->id(std::move(id))); }
  // An asset of the application's asset source.
  Svg&& path(SharedString path) && {
    path_ = std::move(path);
    return std::move(*this);
  }
  // A file outside the application.
  Svg&& external_path(SharedString path) && {
    external_path_ = std::move(path);
    return std::move(*this);
  }
  Svg&& with_transformation(Transformation transformation) && {
    transformation_ = transformation;
    return std::move(*this);
  }

  using RequestLayoutState = std::monostate;
  using PrepaintState = std::optional<Hitbox>;
  std::optional<ElementId> id() const { return interactivity_.element_id; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>& id, Window& window,
                                                     App& app);
  std::optional<Hitbox> prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, std::monostate&,
                                 Window& window, App& app);
  void paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, std::monostate&,
             std::optional<Hitbox>& hitbox, Window& window, App& app);

  // The icon in `style`'s text colour; nothing without one.
  void paint_content(const Style& style, Bounds<Pixels> bounds, Window& window, App& app);

 private:
  Interactivity interactivity_;
  std::optional<SharedString> path_;
  std::optional<SharedString> external_path_;
  std::optional<Transformation> transformation_;
};

inline Svg svg() { return Svg(); }

}  // namespace duve
