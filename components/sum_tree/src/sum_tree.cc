#include "sum_tree/contract.h"

#include "util/fatal.h"

namespace sum_tree::detail {

void fail_seek_backward() { util::fatal("cannot seek backward"); }

void fail_unpositioned() { util::fatal("Must call `seek`, `next` or `prev` before calling this method"); }

void fail_leaf_has_no_children() { util::fatal("Leaf nodes have no child trees"); }

void fail_internal_has_no_items() { util::fatal("Internal nodes have no items"); }

void fail_unreachable(const char* what) { util::fatal(what); }

}  // namespace sum_tree::detail
