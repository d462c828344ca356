#include "duve/tab_stop.h"

#include <algorithm>

namespace duve {

bool tab_stop_order_less(const TabStopNode& a, const TabStopNode& b) {
  if (std::lexicographical_compare(a.path.begin(), a.path.end(), b.path.begin(), b.path.end())) return true;
  if (a.path != b.path) return false;
  return a.insertion_index < b.insertion_index;
}

void TabStopMap::insert(const FocusHandle& handle) {
  history_.emplace_back(std::in_place_type<Insert>, Insert{handle});
  TabStopNode node{group_path_, history_.size() - 1, handle.tab_stop()};
  node.path.push_back(handle.tab_index());
  nodes_by_id_.insert_or_assign(handle.id(), node);
  auto at = std::upper_bound(order_.begin(), order_.end(), node, tab_stop_order_less);
  size_t position = static_cast<size_t>(at - order_.begin());
  order_.insert(at, std::move(node));
  order_ids_.insert(order_ids_.begin() + static_cast<ptrdiff_t>(position), handle.id());
}

void TabStopMap::begin_group(int64_t tab_index) {
  history_.emplace_back(std::in_place_type<BeginGroup>, BeginGroup{tab_index});
  group_path_.push_back(tab_index);
}

void TabStopMap::end_group() {
  history_.emplace_back(std::in_place_type<EndGroup>);
  if (!group_path_.empty()) group_path_.pop_back();
}

void TabStopMap::replay(std::span<const Operation> operations) {
  for (const Operation& op : operations) {
    if (const auto* insert_op = std::get_if<Insert>(&op)) {
      insert(insert_op->handle);
    } else if (const auto* begin = std::get_if<BeginGroup>(&op)) {
      begin_group(begin->tab_index);
    } else {
      end_group();
    }
  }
}

const TabStopNode* TabStopMap::node(FocusId id) const {
  auto it = nodes_by_id_.find(id);
  return it == nodes_by_id_.end() ? nullptr : &it->second;
}

std::vector<FocusId> TabStopMap::focus_order() const { return order_ids_; }

}  // namespace duve
