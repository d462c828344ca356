#pragma once
// The tree's contract violations: each ends the program with a fixed message.
// Kept out of line so the templates stay small.

namespace sum_tree::detail {

[[noreturn]] void fail_seek_backward();
[[noreturn]] void fail_unpositioned();
[[noreturn]] void fail_leaf_has_no_children();
[[noreturn]] void fail_internal_has_no_items();
[[noreturn]] void fail_unreachable(const char* what);

}  // namespace sum_tree::detail
