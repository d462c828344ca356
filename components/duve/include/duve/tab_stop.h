#pragma once
// `TabStopMap`: the tab order of one frame's focusable elements.
//
// Interactive elements record their focus handles here while they paint; the
// map keeps them ordered by tab index within their enclosing tab groups and,
// at equal indices, by paint order. It also keeps the history of what was
// recorded, so that a cached view that is not repainted replays its share
// into the next frame's map.
//
//   map.begin_group(5);
//   map.insert(handle);      // path [5, handle.tab_index()]
//   map.end_group();
//
// One per frame; main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

#include "duve/focus.h"

namespace duve {

struct TabStopNode {
  // The open groups' tab indices, then the handle's own.
  std::vector<int64_t> path;
  // Position of the insertion in the history.
  size_t insertion_index = 0;
  bool tab_stop = false;

  bool operator==(const TabStopNode&) const = default;
};

// Paths compared element by element (a prefix first), then insertion order.
bool tab_stop_order_less(const TabStopNode& a, const TabStopNode& b);

class TabStopMap {
 public:
  struct Insert {
    FocusHandle handle;
  };
  struct BeginGroup {
    int64_t tab_index;
  };
  struct EndGroup {};
  using Operation = std::variant<Insert, BeginGroup, EndGroup>;

  void insert(const FocusHandle& handle);
  void begin_group(int64_t tab_index);
  void end_group();
  // Performs the operations again, in order.
  void replay(std::span<const Operation> operations);

  std::span<const Operation> history() const { return history_; }
  // Tab order.
  std::span<const TabStopNode> order() const { return order_; }
  const TabStopNode* node(FocusId id) const;
  // The focus ids in tab order.
  std::vector<FocusId> focus_order() const;

 private:
  std::vector<Operation> history_;
  std::vector<int64_t> group_path_;
  std::unordered_map<FocusId, TabStopNode> nodes_by_id_;
  std::vector<TabStopNode> order_;
  std::vector<FocusId> order_ids_;
};

}  // namespace duve
