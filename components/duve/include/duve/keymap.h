#pragma once
// `Keymap`: the application's one ordered list of key bindings.
//
// Order matters: among bindings that match equally deep in the context stack
// the one added later wins, and a `NoAction` binding unbinds its keystrokes
// for the bindings it outranks (the matching itself is the dispatch tree's).
// Bindings come from code at start-up and from the user's key map, whose
// bindings carry meta 0 and are replaced wholesale when the file changes:
//
//   keymap.remove_bindings_by_meta(0);
//   keymap.add_bindings(std::move(user_bindings));
//
// The application and every window's dispatch tree share one keymap through
// a `SharedKeymap`, whose borrow flag allows one writer or many readers and
// aborts on anything else. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "duve/action.h"
#include "duve/keymap/binding.h"
#include "duve/shared_string.h"

namespace duve {

class Keymap {
 public:
  // Appends the bindings in order and raises the version once.
  void add_bindings(std::vector<KeyBinding> bindings);
  // Removes every binding tagged `meta`; raises the version even when none was.
  void remove_bindings_by_meta(uint32_t meta);

  // In the order added; a binding's position is its index.
  std::span<const KeyBinding> bindings() const { return bindings_; }
  // Raised by one after every change.
  size_t version() const { return version_; }

  // Positions of the bindings whose action has this type, ascending.
  std::span<const size_t> positions_for_action_type(ActionTypeId type) const;
  // Positions of the `NoAction` bindings, ascending.
  std::span<const size_t> no_action_positions() const { return no_action_positions_; }
  // Positions of the bindings whose first keystroke has this key, ascending:
  // typed input only ever matches bindings under a few keys.
  std::span<const size_t> positions_for_first_key(std::string_view key) const;

  // The action's visible bindings in the order added (the last is the most
  // recent): same action (data included), and not unbound by a later
  // `NoAction` binding of the same keystrokes whose context covers theirs.
  // The pointers are valid until the keymap changes.
  std::vector<const KeyBinding*> bindings_for_action(const Action& action) const;
  // Whether the binding at `position` passes the filter above.
  bool is_visible_binding_for(size_t position, const Action& action) const;

 private:
  void index(const KeyBinding& binding, size_t position);

  std::vector<KeyBinding> bindings_;
  std::unordered_map<ActionTypeId, std::vector<size_t>> positions_by_action_type_;
  std::vector<size_t> no_action_positions_;
  std::unordered_map<std::string, std::vector<size_t>, SharedStringHash, std::equal_to<>> positions_by_first_key_;
  size_t version_ = 0;
};

// The shared keymap with its borrow flag.
class SharedKeymap {
 public:
  class ReadGuard {
   public:
    explicit ReadGuard(const SharedKeymap& owner);
    ~ReadGuard();
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
    const Keymap& operator*() const { return owner_.keymap_; }
    const Keymap* operator->() const { return &owner_.keymap_; }

   private:
    const SharedKeymap& owner_;
  };

  class WriteGuard {
   public:
    explicit WriteGuard(SharedKeymap& owner);
    ~WriteGuard();
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
    Keymap& operator*() const { return owner_.keymap_; }
    Keymap* operator->() const { return &owner_.keymap_; }

   private:
    SharedKeymap& owner_;
  };

  static std::shared_ptr<SharedKeymap> create() { return std::make_shared<SharedKeymap>(); }

  // Aborts while a writer holds the keymap.
  ReadGuard read() const { return ReadGuard(*this); }
  // Aborts while anyone else holds the keymap.
  WriteGuard write() { return WriteGuard(*this); }

 private:
  Keymap keymap_;
  // Readers count up; a writer is -1.
  mutable int borrows_ = 0;
};

}  // namespace duve
