#include "duve/keymap/context.h"

#include <algorithm>

#include <fmt/format.h>

#include "unicode.h"
#include "util/utf8.h"

namespace duve {
namespace {

using Predicate = KeyBindingContextPredicate;

bool is_identifier_char(char32_t c) { return c == '-' || c == '_' || unicode::is_alphanumeric(c); }
bool is_operator_char(char32_t c) { return c == '"' || c == '<' || c == '>' || c == '?' || c == '~'; }

// The longest prefix of `text` whose characters all pass `accept`.
template <class Accept>
std::string_view take_while(std::string_view text, Accept accept) {
  size_t at = 0;
  while (at < text.size()) {
    auto [c, length] = util::utf8::decode(text.substr(at));
    if (!accept(c)) break;
    at += length;
  }
  return text.substr(0, at);
}

// A character as it appears between single quotes in a message.
std::string quoted_char(char32_t c) {
  switch (c) {
    case '\0': return "'\\0'";
    case '\t': return "'\\t'";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\'': return "'\\''";
    case '\\': return "'\\\\'";
    default: break;
  }
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return fmt::format("'\\u{{{:x}}}'", static_cast<uint32_t>(c));
  std::string out = "'";
  util::utf8::append(out, c);
  out += "'";
  return out;
}

util::Error unexpected_character(std::string_view rest) {
  return util::Error(fmt::format("unexpected character '{}'", quoted_char(util::utf8::decode(rest).scalar)));
}

// Predicates nest no deeper than this, so that evaluating or freeing one read
// from the user's key map cannot exhaust the stack.
constexpr int kMaxDepth = 128;

class PredicateParser {
 public:
  explicit PredicateParser(std::string_view text) : rest_(text) {}

  std::string_view rest() const { return rest_; }

  struct Parsed {
    Predicate predicate;
    int depth;
  };

  util::Result<Parsed> expression(int min_precedence) {
    Parsed left = QZ_TRY(primary());
    while (true) {
      enum class Op { Child, And, Or, Equal, NotEqual } op;
      int right_precedence;
      size_t length = 2;
      if (rest_.starts_with('>') && min_precedence <= 1) {
        op = Op::Child, right_precedence = 2, length = 1;
      } else if (rest_.size() < 2) {
        break;
      } else if (rest_.starts_with("&&") && min_precedence <= 3) {
        op = Op::And, right_precedence = 4;
      } else if (rest_.starts_with("||") && min_precedence <= 2) {
        op = Op::Or, right_precedence = 3;
      } else if (rest_.starts_with("==") && min_precedence <= 4) {
        op = Op::Equal, right_precedence = 5;
      } else if (rest_.starts_with("!=") && min_precedence <= 4) {
        op = Op::NotEqual, right_precedence = 5;
      } else {
        break;
      }
      rest_ = skip_whitespace(rest_.substr(length));
      Parsed right = QZ_TRY(expression(right_precedence));
      int depth = QZ_TRY(checked_depth(std::max(left.depth, right.depth) + 1));
      Predicate& l = left.predicate;
      Predicate& r = right.predicate;
      switch (op) {
        case Op::Child: left = {Predicate::new_child(std::move(l), std::move(r)), depth}; break;
        case Op::And: left = {Predicate::new_and(std::move(l), std::move(r)), depth}; break;
        case Op::Or: left = {Predicate::new_or(std::move(l), std::move(r)), depth}; break;
        case Op::Equal: left = {QZ_TRY(Predicate::new_eq(std::move(l), std::move(r))), depth}; break;
        case Op::NotEqual: left = {QZ_TRY(Predicate::new_neq(std::move(l), std::move(r))), depth}; break;
      }
    }
    return left;
  }

 private:
  static util::Result<int> checked_depth(int depth) {
    if (depth > kMaxDepth) return util::fail("expression nested too deeply");
    return depth;
  }

  util::Result<Parsed> primary() {
    if (rest_.empty()) return util::fail("unexpected end");
    auto [c, length] = util::utf8::decode(rest_);
    if (c == '(') {
      rest_ = skip_whitespace(rest_.substr(1));
      Parsed inner = QZ_TRY(nested(0));
      if (!rest_.starts_with(')')) return util::fail("expected a ')'");
      rest_ = skip_whitespace(rest_.substr(1));
      return inner;
    }
    if (c == '!') {
      rest_ = skip_whitespace(rest_.substr(1));
      Parsed operand = QZ_TRY(nested(5));
      return Parsed{Predicate::new_not(std::move(operand.predicate)), operand.depth};
    }
    if (is_identifier_char(c)) {
      std::string_view name =
          take_while(rest_, [](char32_t x) { return is_identifier_char(x) || is_operator_char(x); });
      rest_ = skip_whitespace(rest_.substr(name.size()));
      return Parsed{Predicate::identifier(SharedString(name)), 1};
    }
    if (is_operator_char(c)) {
      std::string_view name = rest_.substr(0, length);
      rest_ = skip_whitespace(rest_.substr(length));
      return Parsed{Predicate::identifier(SharedString(name)), 1};
    }
    return std::unexpected(unexpected_character(rest_));
  }

  // A parenthesised or negated expression: one level deeper.
  util::Result<Parsed> nested(int min_precedence) {
    if (++nesting_ > kMaxDepth) return util::fail("expression nested too deeply");
    auto parsed = expression(min_precedence);
    --nesting_;
    if (parsed) parsed->depth = QZ_TRY(checked_depth(parsed->depth + 1));
    return parsed;
  }

  std::string_view rest_;
  int nesting_ = 0;
};

}  // namespace

std::string_view skip_whitespace(std::string_view text) {
  return text.substr(take_while(text, util::utf8::is_whitespace).size());
}

// ---- KeyContext ----

KeyContext KeyContext::parse(std::string_view text) {
  KeyContext context;
  std::string_view rest = skip_whitespace(text);
  while (!rest.empty()) {
    std::string_view key = take_while(rest, is_identifier_char);
    if (key.empty() && !rest.starts_with('=')) {
      // Neither a name, white space nor "=": skip the character.
      rest = skip_whitespace(rest.substr(util::utf8::decode(rest).length));
      continue;
    }
    rest = skip_whitespace(rest.substr(key.size()));
    if (rest.starts_with('=')) {
      rest = skip_whitespace(rest.substr(1));
      std::string_view value = take_while(rest, is_identifier_char);
      rest = skip_whitespace(rest.substr(value.size()));
      context.set(SharedString(key), SharedString(value));
    } else {
      context.add(SharedString(key));
    }
  }
  return context;
}

KeyContext KeyContext::new_with_defaults() {
  KeyContext context;
  context.set("os", "linux");
  return context;
}

std::span<const KeyContextEntry> KeyContext::entries() const {
  if (!entries_) return {};
  return *entries_;
}

std::vector<KeyContextEntry>& KeyContext::mutable_entries() {
  if (!entries_) {
    entries_ = std::make_shared<std::vector<KeyContextEntry>>();
  } else if (entries_.use_count() > 1) {
    entries_ = std::make_shared<std::vector<KeyContextEntry>>(*entries_);
  }
  return *entries_;
}

void KeyContext::push(KeyContextEntry entry) {
  if (contains(entry.key)) return;
  mutable_entries().push_back(std::move(entry));
}

void KeyContext::add(SharedString identifier) { push({std::move(identifier), std::nullopt}); }

void KeyContext::set(SharedString key, SharedString value) { push({std::move(key), std::move(value)}); }

void KeyContext::extend(const KeyContext& other) {
  for (const KeyContextEntry& entry : other.entries()) push(entry);
}

bool KeyContext::contains(std::string_view key) const {
  for (const KeyContextEntry& entry : entries()) {
    if (entry.key == key) return true;
  }
  return false;
}

const SharedString* KeyContext::get(std::string_view key) const {
  for (const KeyContextEntry& entry : entries()) {
    if (entry.key == key) return entry.value ? &*entry.value : nullptr;
  }
  return nullptr;
}

bool operator==(const KeyContext& a, const KeyContext& b) {
  return a.entries_ == b.entries_ || std::ranges::equal(a.entries(), b.entries());
}

// ---- KeyBindingContextPredicate ----

util::Result<KeyBindingContextPredicate> KeyBindingContextPredicate::parse(std::string_view text) {
  PredicateParser parser(skip_whitespace(text));
  auto parsed = QZ_TRY(parser.expression(0));
  if (!parser.rest().empty()) return std::unexpected(unexpected_character(parser.rest()));
  return std::move(parsed.predicate);
}

util::Result<KeyBindingContextPredicate> KeyBindingContextPredicate::new_eq(KeyBindingContextPredicate left,
                                                                            KeyBindingContextPredicate right) {
  auto* l = std::get_if<Identifier>(&left.node_);
  auto* r = std::get_if<Identifier>(&right.node_);
  if (!l || !r) return util::fail("operands of == must be identifiers");
  return KeyBindingContextPredicate(Equal{std::move(l->name), std::move(r->name)});
}

util::Result<KeyBindingContextPredicate> KeyBindingContextPredicate::new_neq(KeyBindingContextPredicate left,
                                                                             KeyBindingContextPredicate right) {
  auto* l = std::get_if<Identifier>(&left.node_);
  auto* r = std::get_if<Identifier>(&right.node_);
  if (!l || !r) return util::fail("operands of != must be identifiers");
  return KeyBindingContextPredicate(NotEqual{std::move(l->name), std::move(r->name)});
}

KeyBindingContextPredicate KeyBindingContextPredicate::new_and(KeyBindingContextPredicate left,
                                                               KeyBindingContextPredicate right) {
  return KeyBindingContextPredicate(
      And{std::make_unique<Predicate>(std::move(left)), std::make_unique<Predicate>(std::move(right))});
}

KeyBindingContextPredicate KeyBindingContextPredicate::new_or(KeyBindingContextPredicate left,
                                                              KeyBindingContextPredicate right) {
  return KeyBindingContextPredicate(
      Or{std::make_unique<Predicate>(std::move(left)), std::make_unique<Predicate>(std::move(right))});
}

KeyBindingContextPredicate KeyBindingContextPredicate::new_child(KeyBindingContextPredicate parent,
                                                                 KeyBindingContextPredicate child) {
  return KeyBindingContextPredicate(
      Child{std::make_unique<Predicate>(std::move(parent)), std::make_unique<Predicate>(std::move(child))});
}

KeyBindingContextPredicate KeyBindingContextPredicate::new_not(KeyBindingContextPredicate operand) {
  return KeyBindingContextPredicate(Not{std::make_unique<Predicate>(std::move(operand))});
}

bool KeyBindingContextPredicate::eval_inner(std::span<const KeyContext> contexts,
                                            std::span<const KeyContext> stack) const {
  if (contexts.empty()) return false;
  const KeyContext& current = contexts.back();
  switch (node_.index()) {
    case 0: return current.contains(std::get<Identifier>(node_).name);
    case 1: {
      const auto& [key, value] = std::get<Equal>(node_);
      const SharedString* found = current.get(key);
      return found && *found == value;
    }
    case 2: {
      const auto& [key, value] = std::get<NotEqual>(node_);
      const SharedString* found = current.get(key);
      return !found || *found != value;
    }
    case 3: {
      const auto& [parent, child] = std::get<Child>(node_);
      for (size_t i = 0; i + 1 < contexts.size(); ++i) {
        if (parent->eval_inner(contexts.first(i + 1), stack)) {
          auto inner = contexts.subspan(i + 1);
          return child->eval_inner(inner, inner);
        }
      }
      return false;
    }
    case 4: {
      // Negation looks at the whole stack: the operand must hold nowhere.
      const Predicate& operand = *std::get<Not>(node_).operand;
      for (size_t length = 1; length <= stack.size(); ++length) {
        if (operand.eval_inner(stack.first(length), stack)) return false;
      }
      return true;
    }
    case 5: {
      const auto& [left, right] = std::get<And>(node_);
      return left->eval_inner(contexts, stack) && right->eval_inner(contexts, stack);
    }
    case 6: {
      const auto& [left, right] = std::get<Or>(node_);
      return left->eval_inner(contexts, stack) || right->eval_inner(contexts, stack);
    }
  }
  return false;
}

bool KeyBindingContextPredicate::is_superset(const KeyBindingContextPredicate& other) const {
  if (*this == other) return true;
  if (const auto* self_or = std::get_if<Or>(&node_)) {
    return self_or->left->is_superset(other) || self_or->right->is_superset(other);
  }
  if (const auto* child = std::get_if<Child>(&other.node_)) return is_superset(*child->child);
  if (const auto* both = std::get_if<And>(&other.node_)) return is_superset(*both->left) || is_superset(*both->right);
  return false;
}

std::string KeyBindingContextPredicate::to_string() const {
  return std::visit(
      [](const auto& n) -> std::string {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Identifier>) {
          return n.name.str();
        } else if constexpr (std::is_same_v<T, Equal>) {
          return fmt::format("{} == {}", n.key, n.value);
        } else if constexpr (std::is_same_v<T, NotEqual>) {
          return fmt::format("{} != {}", n.key, n.value);
        } else if constexpr (std::is_same_v<T, Child>) {
          return fmt::format("{} > {}", n.parent->to_string(), n.child->to_string());
        } else if constexpr (std::is_same_v<T, Not>) {
          return fmt::format("!{}", n.operand->to_string());
        } else if constexpr (std::is_same_v<T, And>) {
          return fmt::format("({} && {})", n.left->to_string(), n.right->to_string());
        } else {
          return fmt::format("({} || {})", n.left->to_string(), n.right->to_string());
        }
      },
      node_);
}

bool operator==(const KeyBindingContextPredicate& a, const KeyBindingContextPredicate& b) {
  if (a.node_.index() != b.node_.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b.node_);
        if constexpr (std::is_same_v<T, KeyBindingContextPredicate::Identifier>) {
          return x.name == y.name;
        } else if constexpr (std::is_same_v<T, KeyBindingContextPredicate::Equal> ||
                             std::is_same_v<T, KeyBindingContextPredicate::NotEqual>) {
          return x.key == y.key && x.value == y.value;
        } else if constexpr (std::is_same_v<T, KeyBindingContextPredicate::Child>) {
          return *x.parent == *y.parent && *x.child == *y.child;
        } else if constexpr (std::is_same_v<T, KeyBindingContextPredicate::Not>) {
          return *x.operand == *y.operand;
        } else {
          return *x.left == *y.left && *x.right == *y.right;
        }
      },
      a.node_);
}

}  // namespace duve
