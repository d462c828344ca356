// Seeded random use of a list as its owner and its user would: splices,
// remeasures with new heights, wheel scrolls, jumps and frames. After every
// step the anchor must have followed its item, and every frame must place a
// contiguous run of items that covers the view.

#include <random>

#include <gtest/gtest.h>

#include "elements/list_fixture.h"

namespace duve::testing {
namespace {

class ListModelTest : public ::testing::TestWithParam<uint32_t> {};

// Where a splice moves an anchor: into the replaced range's start, or by
// the change in count when it lay after the range.
std::optional<ListOffset> spliced(std::optional<ListOffset> anchor, uint64_t start, uint64_t end, uint64_t count) {
  if (!anchor) return anchor;
  if (anchor->item_ix >= start && anchor->item_ix < end) return ListOffset{start, px(0)};
  if (anchor->item_ix >= end) return ListOffset{anchor->item_ix - (end - start) + count, anchor->offset_in_item};
  return anchor;
}

TEST_P(ListModelTest, AnchorFollowsItsItemAndFramesCoverTheView) {
  std::mt19937 rng(GetParam());
  auto pick = [&](uint64_t low, uint64_t high) { return std::uniform_int_distribution<uint64_t>(low, high)(rng); };
  auto height = [&] { return static_cast<float>(pick(1, 12) * 10); };

  std::vector<float> heights(60);
  for (float& h : heights) h = height();
  // Even seeds anchor at the top, odd ones at the bottom.
  ListHarness list(heights, GetParam() % 2 == 0 ? ListAnchor::Top : ListAnchor::Bottom, 150);

  for (int step = 0; step < 120; ++step) {
    SCOPED_TRACE(step);
    switch (pick(0, 4)) {
      case 0: {  // the owner replaces a run of items
        uint64_t start = pick(0, list.heights.size());
        uint64_t end = pick(start, std::min<uint64_t>(list.heights.size(), start + 8));
        uint64_t count = pick(0, 8);
        std::optional<ListOffset> expected = spliced(list.state.scroll_anchor(), start, end, count);
        list.heights.erase(list.heights.begin() + static_cast<ptrdiff_t>(start),
                           list.heights.begin() + static_cast<ptrdiff_t>(end));
        for (uint64_t i = 0; i < count; ++i) {
          list.heights.insert(list.heights.begin() + static_cast<ptrdiff_t>(start), height());
        }
        list.state.splice(start, end, count);
        ASSERT_EQ(list.state.scroll_anchor(), expected);
        break;
      }
      case 1: {  // items change height
        uint64_t start = pick(0, list.heights.size());
        uint64_t end = pick(start, std::min<uint64_t>(list.heights.size(), start + 6));
        for (uint64_t i = start; i < end; ++i) list.heights[i] = height();
        std::optional<ListOffset> before = list.state.scroll_anchor();
        list.state.remeasure_items(start, end);
        ASSERT_EQ(list.state.scroll_anchor(), before);
        break;
      }
      case 2:
        list.wheel_pixels(static_cast<float>(pick(0, 600)) - 300.0f);
        break;
      case 3:
        list.state.jump_to({pick(0, list.heights.size() + 2), px(static_cast<float>(pick(0, 5)))});
        break;
      default:
        break;
    }
    ASSERT_EQ(list.state.item_count(), list.heights.size());
    list.frame();

    // The placed items are contiguous, stacked by their real heights.
    std::optional<uint64_t> previous;
    float next_top = 0;
    for (const auto& [ix, bounds] : list.placed) {
      if (previous) {
        ASSERT_EQ(ix, *previous + 1);
        ASSERT_FLOAT_EQ(bounds.origin.y.value, next_top);
      }
      ASSERT_EQ(bounds.size.height.value, list.heights[ix]);
      previous = ix;
      next_top = bounds.origin.y.value + bounds.size.height.value;
    }
    if (list.placed.empty()) {
      ASSERT_TRUE(list.heights.empty());
      continue;
    }
    // They cover the view, unless the list runs out first.
    auto first = list.placed.begin();
    auto last = std::prev(list.placed.end());
    float total = 0;
    for (float h : list.heights) total += h;
    if (total >= 400) {
      ASSERT_LE(first->second.origin.y.value, 0.0f);
      ASSERT_GE(last->second.bottom().value, 400.0f);
    } else if (GetParam() % 2 == 0) {
      // A short list stands against the edge it is anchored to.
      ASSERT_EQ(first->first, 0u);
      ASSERT_EQ(first->second.origin.y.value, 0.0f);
    } else {
      ASSERT_EQ(last->first, list.heights.size() - 1);
      ASSERT_FLOAT_EQ(last->second.bottom().value, 400.0f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ListModelTest, ::testing::Values(1u, 2u, 7u, 8u));

}  // namespace
}  // namespace duve::testing
