#pragma once
// Key contexts and the predicates that key bindings test them with.
//
// An element says where it is with a `KeyContext`: identifiers and key=value
// pairs such as "Editor mode=full". The dispatch tree collects the contexts
// from the root down to the focused element into a context stack, root first.
// A binding names where it applies with a `KeyBindingContextPredicate`:
//
//   auto p = duve::KeyBindingContextPredicate::parse("Workspace > Editor && mode == full");
//   p->eval(stack);   // stack: std::span<const KeyContext>, root first
//
// Grammar, loosest first: `a > b` (b inside a), `a || b`, `a && b`,
// `k == v` / `k != v`, `!a`; parentheses group. Main thread only.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "duve/shared_string.h"
#include "util/error.h"

namespace duve {

// `text` without its leading Unicode white space.
std::string_view skip_whitespace(std::string_view text);

struct KeyContextEntry {
  SharedString key;
  std::optional<SharedString> value;

  bool operator==(const KeyContextEntry&) const = default;
};

// An ordered set of entries with unique keys: adding a key that is present
// already changes nothing (the first occurrence wins, with its value). Copies
// share their entries until one of them changes, so contexts travel cheaply
// through the dispatch tree.
class KeyContext {
 public:
  KeyContext() = default;

  // "Input", "Editor mode=full", "a b=c": identifiers and key=value pairs
  // separated by white space. Never fails.
  static KeyContext parse(std::string_view text);
  // The context every platform shares: os=linux.
  static KeyContext new_with_defaults();

  bool is_empty() const { return size() == 0; }
  size_t size() const { return entries_ ? entries_->size() : 0; }
  std::span<const KeyContextEntry> entries() const;

  // Adds an identifier (an entry without value).
  void add(SharedString identifier);
  void set(SharedString key, SharedString value);
  void push(KeyContextEntry entry);
  void clear() { entries_.reset(); }
  // Appends, in order, the entries of `other` whose keys this one lacks.
  void extend(const KeyContext& other);

  bool contains(std::string_view key) const;
  // The value of `key`; null when there is no such entry or it has no value.
  const SharedString* get(std::string_view key) const;

  friend bool operator==(const KeyContext& a, const KeyContext& b);

 private:
  std::vector<KeyContextEntry>& mutable_entries();

  std::shared_ptr<std::vector<KeyContextEntry>> entries_;
};

// A condition on a context stack. Bindings share parsed predicates through a
// `std::shared_ptr<const KeyBindingContextPredicate>`.
class KeyBindingContextPredicate {
 public:
  using Ptr = std::unique_ptr<KeyBindingContextPredicate>;

  // The current context contains the name.
  struct Identifier {
    SharedString name;
  };
  // The current context holds key=value.
  struct Equal {
    SharedString key, value;
  };
  // The current context lacks key, or holds it without value or with another.
  struct NotEqual {
    SharedString key, value;
  };
  // Somewhere on the stack `parent` holds and, further in, `child` does.
  struct Child {
    Ptr parent, child;
  };
  // The operand holds nowhere on the whole stack.
  struct Not {
    Ptr operand;
  };
  struct And {
    Ptr left, right;
  };
  struct Or {
    Ptr left, right;
  };
  using Node = std::variant<Identifier, Equal, NotEqual, Child, Not, And, Or>;

  explicit KeyBindingContextPredicate(Node node) : node_(std::move(node)) {}

  static util::Result<KeyBindingContextPredicate> parse(std::string_view text);

  static KeyBindingContextPredicate identifier(SharedString name) {
    return KeyBindingContextPredicate(Identifier{std::move(name)});
  }
  // Both sides must be identifiers.
  static util::Result<KeyBindingContextPredicate> new_eq(KeyBindingContextPredicate left,
                                                         KeyBindingContextPredicate right);
  static util::Result<KeyBindingContextPredicate> new_neq(KeyBindingContextPredicate left,
                                                          KeyBindingContextPredicate right);
  static KeyBindingContextPredicate new_and(KeyBindingContextPredicate left, KeyBindingContextPredicate right);
  static KeyBindingContextPredicate new_or(KeyBindingContextPredicate left, KeyBindingContextPredicate right);
  static KeyBindingContextPredicate new_child(KeyBindingContextPredicate parent, KeyBindingContextPredicate child);
  static KeyBindingContextPredicate new_not(KeyBindingContextPredicate operand);

  const Node& node() const { return node_; }

  // Whether the predicate holds for the innermost of `contexts`, where
  // `contexts` is a prefix (or, below a child operator, a suffix) of the whole
  // `stack`; both root first. Empty `contexts` never match. Allocates nothing.
  bool eval_inner(std::span<const KeyContext> contexts, std::span<const KeyContext> stack) const;
  bool eval(std::span<const KeyContext> stack) const { return eval_inner(stack, stack); }

  // Whether this predicate holds wherever `other` does (as far as the
  // structure shows): an unbinding with this predicate covers `other`.
  bool is_superset(const KeyBindingContextPredicate& other) const;

  // The text form: "(Editor && mode == full)", "a > b", "!x".
  std::string to_string() const;

  friend bool operator==(const KeyBindingContextPredicate& a, const KeyBindingContextPredicate& b);

 private:
  Node node_;
};

}  // namespace duve

template <>
struct fmt::formatter<duve::KeyBindingContextPredicate> : fmt::formatter<std::string_view> {
  auto format(const duve::KeyBindingContextPredicate& p, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(p.to_string(), ctx);
  }
};
