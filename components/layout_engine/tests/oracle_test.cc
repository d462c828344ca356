// The engine against boxes recorded from a browser engine
// (tools/layout-oracle): every box within one device pixel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "oracle_tree.h"
#include "util/fs.h"

namespace layout_engine::testing {
namespace {

std::filesystem::path fixture() {
  const char* dir = std::getenv("QZ_TEST_SOURCE_DIR");
  return std::filesystem::path(dir ? dir : ".") / "tests" / "data" / "oracle_cases.json";
}

struct Box {
  float x, y, w, h;
};

// Compares one case; returns a description of the first wrong box, if any.
std::string check_case(const util::Json& c) {
  OracleTree t;
  build_oracle_tree(c["root"], t);
  layout_oracle_tree(t, {AvailableSpace::definite(c["available"][0].get<float>()),
                         AvailableSpace::definite(c["available"][1].get<float>())});
  const auto& boxes = c["boxes"];
  if (boxes.size() != t.preorder.size()) return "box count differs";
  // Absolute positions on both sides, so that errors do not add up.
  std::vector<Box> expected(boxes.size()), actual(boxes.size());
  std::vector<std::size_t> parent_of(boxes.size(), SIZE_MAX);
  std::vector<std::size_t> stack;
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    const NodeId id = t.preorder[k];
    while (!stack.empty() && t.tree.parent(id) != t.preorder[stack.back()]) stack.pop_back();
    const std::size_t p = stack.empty() ? SIZE_MAX : stack.back();
    const Layout& l = t.tree.layout(id);
    const auto& b = boxes[k];
    stack.push_back(k);
    if (b.is_null()) continue;  // not displayed
    expected[k] = {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
    actual[k] = {l.location.x, l.location.y, l.size.width, l.size.height};
    if (p != SIZE_MAX) {
      expected[k].x += expected[p].x;
      expected[k].y += expected[p].y;
      actual[k].x += actual[p].x;
      actual[k].y += actual[p].y;
    }
    const Box& e = expected[k];
    const Box& a = actual[k];
    const float tolerance = 1.01f;
    if (std::abs(e.x - a.x) > tolerance || std::abs(e.y - a.y) > tolerance || std::abs(e.w - a.w) > tolerance ||
        std::abs(e.h - a.h) > tolerance) {
      char text[256];
      std::snprintf(text, sizeof text, "node %zu: expected (%g, %g, %g x %g), got (%g, %g, %g x %g)", k, e.x, e.y,
                    e.w, e.h, a.x, a.y, a.w, a.h);
      return text;
    }
  }
  return {};
}

// Prints both sides of one case, to look into a difference: set
// LAYOUT_ORACLE_CASE to the start of case names.
void print_case(const util::Json& c) {
  OracleTree t;
  build_oracle_tree(c["root"], t);
  layout_oracle_tree(t, {AvailableSpace::definite(c["available"][0].get<float>()),
                         AvailableSpace::definite(c["available"][1].get<float>())});
  std::printf("%s %s\n", c["name"].get<std::string>().c_str(), util::json::to_compact(c["root"]).c_str());
  for (std::size_t k = 0; k < t.preorder.size(); ++k) {
    const Layout& l = t.tree.unrounded_layout(t.preorder[k]);
    std::printf("  %2zu browser %-40s engine [%g,%g,%g,%g]\n", k, util::json::to_compact(c["boxes"][k]).c_str(),
                l.location.x, l.location.y, l.size.width, l.size.height);
  }
}

std::set<std::string> known_differences() {
  std::set<std::string> names;
  auto text = util::fs::read_to_string(fixture().parent_path() / "oracle_known_differences.txt");
  if (!text) return names;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '#') names.insert(line);
  }
  return names;
}

TEST(LayoutOracle, MatchesRecordedBrowserBoxes) {
  auto cases = util::json::read_file(fixture());
  ASSERT_TRUE(cases.has_value()) << fixture();
  const std::set<std::string> known = known_differences();
  const char* print = std::getenv("LAYOUT_ORACLE_CASE");
  int failed = 0, total = 0, matched = 0;
  for (const auto& c : (*cases)["cases"]) {
    ++total;
    const std::string name = c["name"].get<std::string>();
    if (print && name.starts_with(print)) print_case(c);
    const std::string problem = check_case(c);
    if (known.contains(name)) {
      EXPECT_FALSE(problem.empty()) << name << " matches now: take it off the list of known differences";
      continue;
    }
    if (problem.empty()) {
      ++matched;
    } else {
      ++failed;
      ADD_FAILURE() << name << ": " << problem;
    }
  }
  EXPECT_GT(total, 300);
  std::fprintf(stderr, "%d of %d cases match, %d differ, %zu known to differ\n", matched, total, failed, known.size());
}

}  // namespace
}  // namespace layout_engine::testing
