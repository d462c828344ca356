#include "duve/keymap/context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace duve {
namespace {

using Predicate = KeyBindingContextPredicate;

Predicate parsed(std::string_view text) {
  auto predicate = Predicate::parse(text);
  EXPECT_TRUE(predicate.has_value()) << text << ": " << (predicate ? "" : predicate.error().to_string());
  return predicate ? std::move(*predicate) : Predicate::identifier("<invalid>");
}

std::vector<KeyContext> stack_of(std::initializer_list<std::string_view> texts) {
  std::vector<KeyContext> stack;
  for (std::string_view text : texts) stack.push_back(KeyContext::parse(text));
  return stack;
}

std::string entries_of(const KeyContext& context) {
  std::string out;
  for (const KeyContextEntry& entry : context.entries()) {
    if (!out.empty()) out += ' ';
    out += entry.key.view();
    if (entry.value) out += "=" + entry.value->str();
  }
  return out;
}

TEST(KeyContextTest, Parse) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Input", "Input"},
      {"Editor mode=full", "Editor mode=full"},
      {"a b=c", "a b=c"},
      {"  x  =  y  z ", "x=y z"},
      {"mode=a mode=b", "mode=a"},
      {"mode mode=b", "mode"},
      {"k=", "k="},
      {"a $ b", "a b"},
      {"über_1 kebab-case", "über_1 kebab-case"},
      {"", ""},
  };
  for (auto [text, entries] : cases) EXPECT_EQ(entries_of(KeyContext::parse(text)), entries) << text;
}

TEST(KeyContextTest, ValuesAndExtend) {
  KeyContext context = KeyContext::parse("Editor mode=full");
  EXPECT_TRUE(context.contains("Editor"));
  EXPECT_TRUE(context.contains("mode"));
  EXPECT_EQ(context.get("Editor"), nullptr);
  ASSERT_NE(context.get("mode"), nullptr);
  EXPECT_EQ(*context.get("mode"), "full");

  KeyContext copy = context;
  copy.add("Extra");
  EXPECT_FALSE(context.contains("Extra")) << "copies must not share changes";

  context.extend(KeyContext::parse("mode=other Pane"));
  EXPECT_EQ(entries_of(context), "Editor mode=full Pane");

  EXPECT_EQ(entries_of(KeyContext::new_with_defaults()), "os=linux");
}

struct DisplayCase {
  std::string_view text;
  std::string_view display;
};

TEST(KeyBindingContextPredicateTest, ParsesAndDisplays) {
  const DisplayCase cases[] = {
      {"Editor && mode == full", "(Editor && mode == full)"},
      {"a > b > c", "a > b > c"},
      {"a > b && c", "a > (b && c)"},
      {"a || b && c", "(a || (b && c))"},
      {"a && b || c", "((a && b) || c)"},
      {"!a && b", "(!a && b)"},
      {"!(a || b)", "!(a || b)"},
      {"a>b", "a>b"},
      {"  (a)  ", "a"},
      {"x != y", "x != y"},
      {"os == linux && !Input", "(os == linux && !Input)"},
      {"~", "~"},
      {"a > b", "a > b"},
      {"Ä1_-", "Ä1_-"},
  };
  for (const DisplayCase& c : cases) EXPECT_EQ(parsed(c.text).to_string(), c.display) << c.text;

  // Same-level operators group from the left.
  EXPECT_EQ(parsed("a > b > c"),
            Predicate::new_child(Predicate::new_child(Predicate::identifier("a"), Predicate::identifier("b")),
                                 Predicate::identifier("c")));
  EXPECT_EQ(parsed("a>b"), Predicate::identifier("a>b"));
}

TEST(KeyBindingContextPredicateTest, ParseErrors) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"(a", "expected a ')'"},
      {"", "unexpected end"},
      {"   ", "unexpected end"},
      {"a &&", "unexpected end"},
      {"!", "unexpected end"},
      {"a b", "unexpected character ''b''"},
      {"$", "unexpected character ''$''"},
      {"a )", "unexpected character '')''"},
      {"a \x01", "unexpected character ''\\u{1}''"},
      {"a \\", "unexpected character ''\\\\''"},
      {"a == b == c", "operands of == must be identifiers"},
      {"(a && b) != c", "operands of != must be identifiers"},
      {"a == !b", "operands of == must be identifiers"},
      {std::string(200, '(') + "a" + std::string(200, ')'), "expression nested too deeply"},
      {std::string(200, '!') + "a", "expression nested too deeply"},
  };
  for (const auto& [text, message] : cases) {
    auto predicate = Predicate::parse(text);
    ASSERT_FALSE(predicate.has_value()) << text;
    EXPECT_EQ(predicate.error().message(), message) << text;
  }

  std::string long_chain = "a";
  for (int i = 0; i < 200; ++i) long_chain += " && a";
  auto chain = Predicate::parse(long_chain);
  ASSERT_FALSE(chain.has_value());
  EXPECT_EQ(chain.error().message(), "expression nested too deeply");
}

struct EvalCase {
  std::string_view predicate;
  std::vector<KeyContext> stack;
  bool result;
};

TEST(KeyBindingContextPredicateTest, Evaluates) {
  const EvalCase cases[] = {
      {"Editor", stack_of({"Editor"}), true},
      {"Editor", stack_of({"Editor", "Pane"}), false},
      {"Editor", {}, false},
      {"!Input", {}, false},
      {"!Input", stack_of({"Workspace", "Pane"}), true},
      {"!Input", stack_of({"Input", "Pane"}), false},
      {"!Input", stack_of({"Pane", "Input"}), false},
      {"Workspace > Input", stack_of({"Workspace", "Pane", "Input"}), true},
      {"Workspace > Input", stack_of({"Workspace"}), false},
      {"Workspace > Input", stack_of({"Input", "Workspace"}), false},
      {"a > b > c", stack_of({"a", "b", "c"}), true},
      {"a > b > c", stack_of({"a", "c"}), false},
      {"a > !b", stack_of({"a", "c"}), true},
      {"mode == full", stack_of({"Editor mode=full"}), true},
      {"mode == full", stack_of({"Editor"}), false},
      {"mode == full", stack_of({"mode"}), false},
      {"mode == full", stack_of({"mode=half"}), false},
      {"mode != full", stack_of({"Editor"}), true},
      {"mode != full", stack_of({"mode"}), true},
      {"mode != full", stack_of({"mode=half"}), true},
      {"mode != full", stack_of({"mode=full"}), false},
      {"a && b", stack_of({"a b"}), true},
      {"a && b", stack_of({"a", "b"}), false},
      {"a || b", stack_of({"b"}), true},
      {"(a || b) && !c", stack_of({"a"}), true},
      {"(a || b) && !c", stack_of({"c", "a"}), false},
  };
  for (const EvalCase& c : cases) EXPECT_EQ(parsed(c.predicate).eval(c.stack), c.result) << c.predicate;
}

TEST(KeyBindingContextPredicateTest, NotLooksAtTheWholeStackWhateverTheContexts) {
  auto stack = stack_of({"Input", "Pane"});
  Predicate predicate = parsed("!Input");
  EXPECT_FALSE(predicate.eval_inner(std::span(stack).subspan(1), stack));
  EXPECT_FALSE(predicate.eval_inner(std::span(stack).first(1), stack));
}

TEST(KeyBindingContextPredicateTest, IsSuperset) {
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"a", "a", true},      {"a", "a && b", true},      {"a", "b && a", true},       {"a", "x > a", true},
      {"a || b", "b", true}, {"a || b", "a && c", true}, {"a", "a || b", false},      {"a", "b", false},
      {"a > b", "b", false}, {"a == b", "a == b", true}, {"a == b", "a != b", false},
  };
  for (auto [self, other, result] : cases) {
    EXPECT_EQ(parsed(self).is_superset(parsed(other)), result) << self << " ⊇ " << other;
  }
}

}  // namespace
}  // namespace duve
