#pragma once
// Action types the keyboard tests bind and dispatch. They are registered in
// test_actions.cc, a translation unit of its own, like any module's actions.

#include <string>

#include "duve/action.h"

namespace test_actions {

DUVE_ACTION(Copy);
DUVE_ACTION(Paste);
DUVE_ACTION(Save);
DUVE_ACTION(SaveAll);
DUVE_ACTION(Close);
// Registered with the deprecated alias "test::OldRename".
DUVE_ACTION(Rename);

// Carries data, so it cannot be built from JSON.
struct Open final : duve::DataAction<Open> {
  static const duve::ActionTypeRecord kActionType;
  std::string path;

  Open() = default;
  explicit Open(std::string p) : path(std::move(p)) {}
  bool operator==(const Open&) const = default;
};

}  // namespace test_actions
