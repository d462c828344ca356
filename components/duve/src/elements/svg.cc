#include "duve/elements/svg.h"

#include <cmath>

#include "duve/elements/asset_cache.h"
#include "duve/window.h"
#include "util/fs.h"
#include "util/log.h"

namespace duve {
namespace {

scheduler::Task<SvgAsset::Output> read_svg_file(SharedString path) {
  auto text = util::fs::read_to_string(std::string(path.view()));
  if (!text) co_return std::unexpected(std::make_shared<const util::Error>(std::move(text.error())));
  co_return std::make_shared<const std::vector<uint8_t>>(text->begin(), text->end());
}

}  // namespace

TransformationMatrix Transformation::into_matrix(Point<Pixels> center, float scale_factor) const {
  const float cx = center.x.value * scale_factor;
  const float cy = center.y.value * scale_factor;
  const float c = std::cos(rotate);
  const float s = std::sin(rotate);
  // R · S
  const float m00 = c * scale.width;
  const float m01 = -s * scale.height;
  const float m10 = s * scale.width;
  const float m11 = c * scale.height;
  TransformationMatrix matrix;
  matrix.rotation_scale[0][0] = m00;
  matrix.rotation_scale[0][1] = m01;
  matrix.rotation_scale[1][0] = m10;
  matrix.rotation_scale[1][1] = m11;
  // p' = M (p − c·f) + c·f + t·f
  matrix.translation[0] = cx + translate.x.value * scale_factor - (m00 * cx + m01 * cy);
  matrix.translation[1] = cy + translate.y.value * scale_factor - (m10 * cx + m11 * cy);
  return matrix;
}

uint64_t SvgAsset::hash(const Source& path) { return std::hash<std::string_view>{}(path.view()); }

scheduler::Task<SvgAsset::Output> SvgAsset::load(Source path, App&) { return read_svg_file(std::move(path)); }

std::pair<LayoutId, std::monostate> Svg::request_layout(const std::optional<GlobalElementId>& id, Window& window,
                                                        App& app) {
  LayoutId layout = interactivity_.request_layout(
      id, window, app, [](Style& style, Window& w, App& a) { return w.request_layout(style, {}, a); });
  return {layout, {}};
}

std::optional<Hitbox> Svg::prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, std::monostate&,
                                    Window& window, App& app) {
  return interactivity_.prepaint(id, bounds, bounds.size, window, app,
                                 [](const Style&, Point<Pixels>, const std::optional<Hitbox>&, Window&, App&) {});
}

void Svg::paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, std::monostate&,
                std::optional<Hitbox>& hitbox, Window& window, App& app) {
  interactivity_.paint(id, bounds, hitbox, window, app, [&](const Style& style, Window& w, App& a) {
    if (style.display == Display::None) return;
    paint_content(style, bounds, w, a);
  });
}

void Svg::paint_content(const Style& style, Bounds<Pixels> bounds, Window& window, App& app) {
  if (!style.text.color) return;
  const Hsla color = *style.text.color;
  const Point<Pixels> center{bounds.origin.x + bounds.size.width / 2.0f, bounds.origin.y + bounds.size.height / 2.0f};
  const TransformationMatrix matrix = transformation_ ? transformation_->into_matrix(center, window.scale_factor())
                                                      : TransformationMatrix::identity();
  util::Result<void> painted;
  if (path_) {
    painted = window.paint_svg(bounds, *path_, std::nullopt, matrix, color, app);
  } else if (external_path_) {
    std::optional<SvgAsset::Output> bytes = use_asset<SvgAsset>(*external_path_, window, app);
    if (!bytes) return;
    if (!*bytes) {
      QZ_ERROR("reading the icon {} failed: {}", external_path_->view(), *bytes->error());
      return;
    }
    const std::vector<uint8_t>& data = ***bytes;
    painted = window.paint_svg(bounds, *external_path_, std::span<const uint8_t>(data), matrix, color, app);
  }
  if (!painted) QZ_ERROR("painting an icon failed: {}", painted.error());
}

}  // namespace duve
