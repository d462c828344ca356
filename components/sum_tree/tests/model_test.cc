// The tree against a plain vector: seeded random splices, appends, seeks and
// slices must agree with the same operations on the vector.

#include <random>

#include <gtest/gtest.h>

#include "sum_tree/sum_tree.h"
#include "tree_check.h"

namespace sum_tree::testing {
namespace {

Tree splice(const Tree& tree, uint64_t start, uint64_t end, const std::vector<int64_t>& inserted) {
  auto cursor = tree.cursor<ItemCount>();
  Tree result = cursor.slice(ItemCount{start}, SeekBias::Pass);
  result.extend_items(items_of(inserted));
  cursor.seek_onward(ItemCount{end}, SeekBias::Pass);
  result.append(cursor.take_rest());
  return result;
}

class SumTreeModelTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(SumTreeModelTest, AgreesWithAVector) {
  std::mt19937 rng(GetParam());
  auto pick = [&](uint64_t low, uint64_t high) { return std::uniform_int_distribution<uint64_t>(low, high)(rng); };
  std::vector<int64_t> model;
  Tree tree;
  for (int step = 0; step < 120; ++step) {
    Tree before = tree;
    std::vector<int64_t> before_model = model;

    uint64_t start = pick(0, model.size());
    uint64_t end = pick(start, std::min<uint64_t>(model.size(), start + pick(0, 40)));
    std::vector<int64_t> inserted(pick(0, step % 7 == 0 ? 300 : 30));
    for (auto& v : inserted) v = static_cast<int64_t>(pick(0, 9));
    if (pick(0, 4) == 0) {
      tree.append(Tree::from_items(items_of(inserted)));
      model.insert(model.end(), inserted.begin(), inserted.end());
    } else {
      tree = splice(tree, start, end, inserted);
      model.erase(model.begin() + static_cast<ptrdiff_t>(start), model.begin() + static_cast<ptrdiff_t>(end));
      model.insert(model.begin() + static_cast<ptrdiff_t>(start), inserted.begin(), inserted.end());
    }

    ASSERT_EQ(structure_fault(tree), "") << "step " << step;
    ASSERT_EQ(values_of(tree), model) << "step " << step;
    ASSERT_EQ(values_of(before), before_model) << "an old copy changed at step " << step;
    int64_t sum = 0;
    for (int64_t v : model) sum += v;
    ASSERT_EQ(tree.summary().count, model.size());
    ASSERT_EQ(tree.summary().sum, sum);
    if (!model.empty()) {
      ASSERT_EQ(tree.summary().last, model.back());
    }

    // Seeks by sum land on the first item whose running sum passes the target.
    int64_t target = static_cast<int64_t>(pick(0, static_cast<uint64_t>(sum) + 1));
    auto cursor = tree.cursor<Sum>();
    cursor.seek(Sum{target}, SeekBias::Pass);
    int64_t running = 0;
    size_t expected = 0;
    while (expected < model.size() && running + model[expected] <= target) running += model[expected++];
    ASSERT_EQ(cursor.position().sum, running);
    if (expected < model.size()) {
      ASSERT_NE(cursor.current_item(), nullptr);
      ASSERT_EQ(cursor.current_item()->value, model[expected]);
    } else {
      ASSERT_EQ(cursor.current_item(), nullptr);
    }
    auto found = tree.find<Sum>(Sum{target}, SeekBias::Pass);
    ASSERT_EQ(found.start.sum, running);
    ASSERT_EQ(found.item != nullptr, expected < model.size());

    // A count slice between two random points.
    uint64_t from = pick(0, model.size());
    uint64_t to = pick(from, model.size());
    auto counter = tree.cursor<ItemCount>();
    counter.seek(ItemCount{from}, SeekBias::Pass);
    Tree slice = counter.slice(ItemCount{to}, SeekBias::Pass);
    ASSERT_EQ(structure_fault(slice), "");
    ASSERT_EQ(values_of(slice), std::vector<int64_t>(model.begin() + static_cast<ptrdiff_t>(from),
                                                      model.begin() + static_cast<ptrdiff_t>(to)));
    ValueSummary rest = counter.sum_until(End{}, SeekBias::Pass);
    ASSERT_EQ(rest.count, model.size() - to);

    // Walking back from the end visits every item in reverse.
    if (step % 25 == 0) {
      auto back = tree.cursor<ItemCount>();
      for (size_t i = model.size(); i-- > 0;) {
        back.prev();
        ASSERT_EQ(back.current_item()->value, model[i]);
        ASSERT_EQ(back.position().count, i);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SumTreeModelTest, ::testing::Values(1u, 2u, 42u, 2024u));

}  // namespace
}  // namespace sum_tree::testing
