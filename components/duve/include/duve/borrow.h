#pragma once
// Single-threaded borrow flags: main-thread state that must not be entered
// twice (the application cell, subscriber sets, invalidators) is guarded by a
// flag whose second exclusive borrow ends the program. It costs one bool.
//
//   BorrowGuard g(flag_);   // fatal "already borrowed" when nested

#include "util/fatal.h"

namespace duve {

class BorrowFlag {
 public:
  bool is_borrowed() const { return borrowed_; }

 private:
  friend class BorrowGuard;
  bool borrowed_ = false;
};

class BorrowGuard {
 public:
  explicit BorrowGuard(BorrowFlag& flag) : flag_(flag) {
    if (flag_.borrowed_) util::fatal("already borrowed");
    flag_.borrowed_ = true;
  }
  BorrowGuard(const BorrowGuard&) = delete;
  BorrowGuard& operator=(const BorrowGuard&) = delete;
  ~BorrowGuard() { flag_.borrowed_ = false; }

 private:
  BorrowFlag& flag_;
};

}  // namespace duve
