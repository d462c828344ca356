#include "oracle_tree.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace layout_engine::testing {
namespace {

Dimension dimension(const util::Json& v) {
  if (v.is_number()) return Dimension::length(v.get<float>());
  const std::string s = v.get<std::string>();
  if (s == "auto") return Dimension::automatic();
  if (!s.empty() && s.back() == '%') return Dimension::percent(std::stof(s.substr(0, s.size() - 1)) / 100);
  throw std::runtime_error("bad length " + s);
}

LengthPercentage length_percentage(const util::Json& v) {
  const Dimension d = dimension(v);
  return d.kind == Dimension::Kind::Percent ? LengthPercentage::percent(d.value) : LengthPercentage::length(d.value);
}

Size<Dimension> size(const util::Json& v) { return {dimension(v[0]), dimension(v[1])}; }

Edges<Dimension> edges(const util::Json& v) {
  return {dimension(v[0]), dimension(v[1]), dimension(v[2]), dimension(v[3])};
}

AlignItems align_items(const std::string& s) {
  static const std::pair<const char*, AlignItems> table[] = {
      {"start", AlignItems::Start},        {"end", AlignItems::End},        {"flex-start", AlignItems::FlexStart},
      {"flex-end", AlignItems::FlexEnd},   {"center", AlignItems::Center},  {"baseline", AlignItems::Baseline},
      {"stretch", AlignItems::Stretch}};
  for (const auto& [name, value] : table) {
    if (s == name) return value;
  }
  throw std::runtime_error("bad alignment " + s);
}

AlignContent align_content(const std::string& s) {
  static const std::pair<const char*, AlignContent> table[] = {
      {"start", AlignContent::Start},
      {"end", AlignContent::End},
      {"flex-start", AlignContent::FlexStart},
      {"flex-end", AlignContent::FlexEnd},
      {"center", AlignContent::Center},
      {"stretch", AlignContent::Stretch},
      {"space-between", AlignContent::SpaceBetween},
      {"space-evenly", AlignContent::SpaceEvenly},
      {"space-around", AlignContent::SpaceAround}};
  for (const auto& [name, value] : table) {
    if (s == name) return value;
  }
  throw std::runtime_error("bad content alignment " + s);
}

Overflow overflow(const std::string& s) {
  if (s == "visible") return Overflow::Visible;
  if (s == "clip") return Overflow::Clip;
  if (s == "hidden") return Overflow::Hidden;
  return Overflow::Scroll;
}

TrackSizing track(const std::string& s) {
  if (s == "max-content") return TrackSizing::max_content();
  if (s == "min-content") return TrackSizing::min_content();
  if (s == "auto") return TrackSizing::automatic();
  if (s == "minmax(min-content,1fr)") return TrackSizing::min_content_fr(1);
  if (s == "minmax(0,1fr)") return TrackSizing::fixed_fr(0, 1);
  if (s.ends_with("fr")) return TrackSizing::fixed_fr(0, std::stof(s));
  return TrackSizing::fixed(std::stof(s));
}

GridPlacement placement(const util::Json& v) {
  if (v.is_number()) return GridPlacement::line(v.get<std::int16_t>());
  const std::string s = v.get<std::string>();
  if (s == "auto") return GridPlacement::automatic();
  if (s.starts_with("span ")) return GridPlacement::span(static_cast<std::uint16_t>(std::stoi(s.substr(5))));
  throw std::runtime_error("bad placement " + s);
}

NodeId build(const util::Json& j, OracleTree& out) {
  const std::size_t slot = out.preorder.size();
  out.preorder.emplace_back();
  std::vector<NodeId> children;
  if (j.contains("children")) {
    for (const auto& c : j["children"]) children.push_back(build(c, out));
  }
  Style style = style_from_json(j.value("style", util::Json::object()));
  NodeId id;
  if (j.contains("measure")) {
    const auto& m = j["measure"];
    out.measures.push_back({m[0].get<float>(), m[1].get<float>(), m[2].get<float>()});
    id = out.tree.new_leaf_with_context(std::move(style), out.measures.size() - 1);
  } else {
    id = out.tree.new_with_children(std::move(style), children);
  }
  out.preorder[slot] = id;
  return id;
}

}  // namespace

Style style_from_json(const util::Json& j) {
  Style s;
  if (j.contains("display")) {
    const std::string d = j["display"];
    s.display = d == "flex" ? Display::Flex : d == "grid" ? Display::Grid : d == "none" ? Display::None : Display::Block;
  }
  if (j.contains("position")) s.position = j["position"] == "absolute" ? Position::Absolute : Position::Relative;
  if (j.contains("overflow")) s.overflow = {overflow(j["overflow"][0]), overflow(j["overflow"][1])};
  if (j.contains("scrollbar_width")) s.scrollbar_width = j["scrollbar_width"].get<float>();
  if (j.contains("inset")) s.inset = edges(j["inset"]);
  if (j.contains("size")) s.size = size(j["size"]);
  if (j.contains("min_size")) s.min_size = size(j["min_size"]);
  if (j.contains("max_size")) s.max_size = size(j["max_size"]);
  if (j.contains("aspect_ratio")) s.aspect_ratio = j["aspect_ratio"].get<float>();
  if (j.contains("margin")) s.margin = edges(j["margin"]);
  if (j.contains("padding")) {
    const auto& p = j["padding"];
    s.padding = {length_percentage(p[0]), length_percentage(p[1]), length_percentage(p[2]), length_percentage(p[3])};
  }
  if (j.contains("border")) {
    const auto& b = j["border"];
    s.border = {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
  }
  if (j.contains("align_items")) s.align_items = align_items(j["align_items"]);
  if (j.contains("align_self")) s.align_self = align_items(j["align_self"]);
  if (j.contains("align_content")) s.align_content = align_content(j["align_content"]);
  if (j.contains("justify_content")) s.justify_content = align_content(j["justify_content"]);
  if (j.contains("gap")) s.gap = {length_percentage(j["gap"][0]), length_percentage(j["gap"][1])};
  if (j.contains("flex_direction")) {
    const std::string d = j["flex_direction"];
    s.flex_direction = d == "column"        ? FlexDirection::Column
                       : d == "row-reverse" ? FlexDirection::RowReverse
                       : d == "column-reverse" ? FlexDirection::ColumnReverse
                                               : FlexDirection::Row;
  }
  if (j.contains("flex_wrap")) {
    const std::string w = j["flex_wrap"];
    s.flex_wrap = w == "wrap" ? FlexWrap::Wrap : w == "wrap-reverse" ? FlexWrap::WrapReverse : FlexWrap::NoWrap;
  }
  if (j.contains("flex_basis")) s.flex_basis = dimension(j["flex_basis"]);
  if (j.contains("flex_grow")) s.flex_grow = j["flex_grow"].get<float>();
  if (j.contains("flex_shrink")) s.flex_shrink = j["flex_shrink"].get<float>();
  if (j.contains("grid_template_columns")) {
    for (const auto& t : j["grid_template_columns"]) s.grid_template_columns.push_back(track(t));
  }
  if (j.contains("grid_template_rows")) {
    for (const auto& t : j["grid_template_rows"]) s.grid_template_rows.push_back(track(t));
  }
  if (j.contains("grid_row")) s.grid_row = {placement(j["grid_row"][0]), placement(j["grid_row"][1])};
  if (j.contains("grid_column")) s.grid_column = {placement(j["grid_column"][0]), placement(j["grid_column"][1])};
  return s;
}

void build_oracle_tree(const util::Json& root, OracleTree& out) { out.root = build(root, out); }

Size<float> measure_flow(const std::array<float, 3>& boxes, Size<std::optional<float>> known,
                         Size<AvailableSpace> available) {
  const auto [count, w, h] = boxes;
  float width;
  if (known.width) {
    width = *known.width;
  } else if (available.width.kind == AvailableSpace::Kind::MinContent) {
    width = w;
  } else if (available.width.kind == AvailableSpace::Kind::MaxContent) {
    width = count * w;
  } else {
    width = std::min(count * w, std::max(w, available.width.value));
  }
  // Browsers place boxes in 1/64 px steps.
  const float per_row = std::max(1.0f, std::floor((width + 1.0f / 64) / w));
  const float rows = std::ceil(count / per_row);
  return {width, known.height ? *known.height : rows * h};
}

void layout_oracle_tree(OracleTree& t, Size<AvailableSpace> available) {
  auto measure = [&t](NodeId, std::uint64_t context, Size<std::optional<float>> known, Size<AvailableSpace> space) {
    return measure_flow(t.measures[context], known, space);
  };
  t.tree.compute_layout(t.root, available, measure);
}

}  // namespace layout_engine::testing
