#pragma once
// `Svg`: a vector icon drawn in one colour, the text colour of its style,
// from an asset of the application's asset source or from a file, and
// optionally scaled, moved and rotated about the element's centre. The
// window rasterises it once per size into its sprite atlas as an alpha mask.
//
//   svg().path("icons/close.svg").style(icon_style).with_transformation(Transformation::rotate(angle));
//
// The element carries its own `Style`; interactivity plugs in around
// `paint_content`, which an interactive container runs as its content.
//
// Main thread only; external files are read in the background through the
// asset cache (`SvgAsset`).

#include <memory>
#include <optional>
#include <vector>

#include "duve/element.h"
#include "duve/geometry.h"
#include "duve/primitives.h"
#include "duve/shared_string.h"
#include "duve/style.h"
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

class Svg {
 public:
  Svg() = default;

  Svg&& id(ElementId id) && {
    element_id_ = std::move(id);
    return std::move(*this);
  }
  Svg&& style(Style style) && {
    style_ = std::move(style);
    return std::move(*this);
  }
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
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return element_id_; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& window, App& app);
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, Window&, App&) {
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&, std::monostate&,
             Window& window, App& app) {
    paint_content(bounds, window, app);
  }

  // The icon in the style's text colour; nothing without one.
  void paint_content(Bounds<Pixels> bounds, Window& window, App& app);

 private:
  std::optional<ElementId> element_id_;
  Style style_;
  std::optional<SharedString> path_;
  std::optional<SharedString> external_path_;
  std::optional<Transformation> transformation_;
};

inline Svg svg() { return Svg(); }

}  // namespace duve
