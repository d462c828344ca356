// Layout of a 10,000-node tree shaped like an application window (rows of
// icons, wrapping text, nested blocks and grids), from scratch and again with
// nothing changed, when the per-node caches answer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "layout_engine/layout_tree.h"
#include "ratio.h"

namespace {

using namespace layout_engine;

constexpr int kRows = 476;  // 21 nodes per row
constexpr Size<AvailableSpace> kWindow{AvailableSpace::definite(1600), AvailableSpace::definite(1000)};

// Text of `context` characters, 7 px each, 16 px lines, wrapping at the width.
Size<float> measure_text(NodeId, std::uint64_t context, Size<std::optional<float>> known, Size<AvailableSpace> space) {
  const float full = static_cast<float>(context) * 7;
  float width = full;
  if (known.width) width = *known.width;
  else if (space.width.kind == AvailableSpace::Kind::MinContent) width = 7 * 8;
  else if (space.width.is_definite()) width = std::min(full, std::max(56.0f, space.width.value));
  const float lines = std::ceil(full / std::max(width, 1.0f));
  return {width, known.height ? *known.height : lines * 16};
}

Style fixed(float w, float h) {
  Style s;
  s.size = {Dimension::length(w), Dimension::length(h)};
  return s;
}

NodeId build_row(LayoutTree& tree, int row) {
  std::vector<NodeId> parts;
  parts.push_back(tree.new_leaf(fixed(16, 16)));
  parts.push_back(tree.new_leaf_with_context(Style{}, 10 + row % 30));
  Style spacer;
  spacer.flex_grow = 1;
  parts.push_back(tree.new_leaf(spacer));

  std::vector<NodeId> lines;
  for (int k = 0; k < 3; ++k) lines.push_back(tree.new_leaf_with_context(Style{}, 20 + (row + k) % 50));
  Style block;
  block.size.width = Dimension::length(240);
  block.padding = {LengthPercentage::length(4), LengthPercentage::length(4), LengthPercentage::length(4),
                   LengthPercentage::length(4)};
  parts.push_back(tree.new_with_children(block, lines));

  std::vector<NodeId> cells;
  for (int k = 0; k < 6; ++k) {
    NodeId text = tree.new_leaf_with_context(Style{}, 5 + (row * 7 + k) % 40);
    Style cell;
    cell.padding.left = LengthPercentage::length(2);
    cells.push_back(tree.new_with_children(cell, {&text, 1}));
  }
  Style grid;
  grid.display = Display::Grid;
  grid.size.width = Dimension::length(420);
  grid.grid_template_columns = repeat_tracks(3, TrackSizing::fixed_fr(0, 1));
  grid.gap = {LengthPercentage::length(8), LengthPercentage::length(4)};
  parts.push_back(tree.new_with_children(grid, cells));

  Style style;
  style.display = Display::Flex;
  style.align_items = AlignItems::Center;
  style.gap.width = LengthPercentage::length(6);
  style.padding = {LengthPercentage::length(2), LengthPercentage::length(8), LengthPercentage::length(2),
                   LengthPercentage::length(8)};
  return tree.new_with_children(style, parts);
}

NodeId build_window(LayoutTree& tree) {
  std::vector<NodeId> rows;
  for (int row = 0; row < kRows; ++row) rows.push_back(build_row(tree, row));
  Style root;
  root.display = Display::Flex;
  root.flex_direction = FlexDirection::Column;
  root.size = {Dimension::percent(1), Dimension::percent(1)};
  root.overflow.y = Overflow::Scroll;
  root.scrollbar_width = 12;
  return tree.new_with_children(root, rows);
}

void BM_LayoutFull(benchmark::State& state) {
  LayoutTree tree(10'000);
  for (auto _ : state) {
    state.PauseTiming();
    tree.clear();
    NodeId root = build_window(tree);
    state.ResumeTiming();
    tree.compute_layout(root, kWindow, measure_text);
    benchmark::DoNotOptimize(tree.layout(root));
  }
  state.counters["nodes"] = static_cast<double>(tree.node_count());
}
BENCHMARK(BM_LayoutFull)->Unit(benchmark::kMillisecond);

void BM_LayoutUnchanged(benchmark::State& state) {
  LayoutTree tree(10'000);
  NodeId root = build_window(tree);
  tree.compute_layout(root, kWindow, measure_text);
  for (auto _ : state) {
    tree.compute_layout(root, kWindow, measure_text);
    benchmark::DoNotOptimize(tree.layout(root));
  }
}
BENCHMARK(BM_LayoutUnchanged)->Unit(benchmark::kMillisecond);

// Cache hits must make an unchanged re-layout at least 5x cheaper.
QZ_BENCH_RATIO(BM_LayoutUnchanged, BM_LayoutFull, 0.2);

}  // namespace
