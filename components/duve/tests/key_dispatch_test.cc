#include "duve/key_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_actions.h"

namespace duve {
namespace {

using test_actions::Close;
using test_actions::Copy;
using test_actions::Open;
using test_actions::Paste;
using test_actions::Save;
using test_actions::SaveAll;

Keystroke key(std::string_view text) { return Keystroke::parse(text).value(); }

KeyBinding with_meta(KeyBinding binding, uint32_t meta) {
  binding.meta = meta;
  return binding;
}

std::vector<std::string> names(const std::vector<KeyBinding>& bindings) {
  std::vector<std::string> out;
  for (const KeyBinding& binding : bindings) out.emplace_back(binding.action->name());
  return out;
}

// "keystroke:Action,Action" per replay.
std::vector<std::string> describe(const std::vector<Replay>& replays) {
  std::vector<std::string> out;
  for (const Replay& replay : replays) {
    std::string text = unparse(replay.keystroke.modifiers, replay.keystroke.key) + ":";
    for (const KeyBinding& binding : replay.bindings) {
      if (text.back() != ':') text += ",";
      text += binding.action->name();
    }
    out.push_back(text);
  }
  return out;
}

std::vector<std::string> describe(const std::vector<Keystroke>& keystrokes) {
  std::vector<std::string> out;
  for (const Keystroke& k : keystrokes) out.push_back(unparse(k.modifiers, k.key));
  return out;
}

using Strings = std::vector<std::string>;

ActionListener action_listener() {
  return std::make_shared<const std::function<void(const Action&, DispatchPhase, Window&, App&)>>(
      [](const Action&, DispatchPhase, Window&, App&) {});
}

KeyListener key_listener() {
  return std::make_shared<const std::function<void(const KeyEvent&, DispatchPhase, Window&, App&)>>(
      [](const KeyEvent&, DispatchPhase, Window&, App&) {});
}

class DispatchTreeTest : public ::testing::Test {
 protected:
  void bind(std::vector<KeyBinding> bindings) { keymap->write()->add_bindings(std::move(bindings)); }

  // A fresh tree of nested nodes with these contexts (empty: no context),
  // root first; returns the path of the innermost node.
  std::vector<DispatchNodeId> nest(std::vector<std::string_view> contexts) {
    tree.clear();
    for (std::string_view context : contexts) {
      tree.push_node();
      if (!context.empty()) tree.set_key_context(KeyContext::parse(context));
    }
    auto path = tree.dispatch_path(*tree.active_node_id());
    for (size_t i = 0; i < contexts.size(); ++i) tree.pop_node();
    return path;
  }

  std::shared_ptr<SharedKeymap> keymap = SharedKeymap::create();
  std::shared_ptr<const ActionRegistry> registry = std::make_shared<const ActionRegistry>();
  DispatchTree tree{keymap, registry};
};

// ---- Matching ----

TEST_F(DispatchTreeTest, PendingPrefixCompletesALongerBinding) {
  bind({KeyBinding("cmd-k", Save()), KeyBinding("cmd-k cmd-s", SaveAll())});
  auto path = nest({"Workspace"});

  auto first = tree.dispatch_key({}, key("cmd-k"), path);
  EXPECT_EQ(describe(first.pending), (Strings{"cmd-k"}));
  EXPECT_TRUE(first.pending_has_binding);
  EXPECT_TRUE(first.bindings.empty());
  EXPECT_TRUE(first.to_replay.empty());

  auto second = tree.dispatch_key(first.pending, key("cmd-s"), path);
  EXPECT_EQ(names(second.bindings), (Strings{"test::SaveAll"}));
  EXPECT_TRUE(second.pending.empty());
  EXPECT_TRUE(second.to_replay.empty());
}

TEST_F(DispatchTreeTest, DeadEndPrefixIsReplayedBeforeTheNewKeystroke) {
  bind({KeyBinding("cmd-k", Save()), KeyBinding("cmd-k cmd-s", SaveAll()), KeyBinding("y", Copy())});
  auto path = nest({"Workspace"});
  auto pending = tree.dispatch_key({}, key("cmd-k"), path).pending;

  auto unbound = tree.dispatch_key(pending, key("x"), path);
  EXPECT_EQ(describe(unbound.to_replay), (Strings{"cmd-k:test::Save"}));
  EXPECT_TRUE(unbound.bindings.empty());
  EXPECT_TRUE(unbound.pending.empty());

  auto bound = tree.dispatch_key(pending, key("y"), path);
  EXPECT_EQ(describe(bound.to_replay), (Strings{"cmd-k:test::Save"}));
  EXPECT_EQ(names(bound.bindings), (Strings{"test::Copy"}));
}

TEST_F(DispatchTreeTest, RepeatedPrefixReplaysTheFirstAndKeepsTheSecondPending) {
  bind({KeyBinding("cmd-k cmd-s", SaveAll())});
  auto path = nest({"Workspace"});
  auto first = tree.dispatch_key({}, key("cmd-k"), path);
  EXPECT_FALSE(first.pending_has_binding);

  auto second = tree.dispatch_key(first.pending, key("cmd-k"), path);
  EXPECT_EQ(describe(second.to_replay), (Strings{"cmd-k:"}));
  EXPECT_EQ(describe(second.pending), (Strings{"cmd-k"}));
  EXPECT_TRUE(second.bindings.empty());
}

TEST_F(DispatchTreeTest, UnboundKeystrokeLeavesOnlyTheContextStack) {
  bind({KeyBinding("cmd-k", Save())});
  auto path = nest({"Workspace", "", "Editor mode=full"});
  auto result = tree.dispatch_key({}, key("x"), path);
  EXPECT_TRUE(result.bindings.empty());
  EXPECT_TRUE(result.pending.empty());
  EXPECT_TRUE(result.to_replay.empty());
  ASSERT_EQ(result.context_stack.size(), 2u);
  EXPECT_TRUE(result.context_stack[0].contains("Workspace"));
  EXPECT_TRUE(result.context_stack[1].contains("mode"));
}

struct PrecedenceCase {
  std::string_view name;
  std::vector<KeyBinding> bindings;
  std::vector<std::string_view> path;
  Strings winners;
  std::string_view typed = "cmd-k";
};

TEST_F(DispatchTreeTest, BindingPrecedence) {
  const std::vector<std::string_view> workspace_editor = {"Workspace", "Editor"};
  PrecedenceCase cases[] = {
      {"no context beats an outer context",
       {KeyBinding("cmd-k", Copy(), "Workspace"), KeyBinding("cmd-k", Paste())},
       workspace_editor,
       {"test::Paste", "test::Copy"}},
      {"no context beats an outer context added later",
       {KeyBinding("cmd-k", Paste()), KeyBinding("cmd-k", Copy(), "Workspace")},
       workspace_editor,
       {"test::Paste", "test::Copy"}},
      {"at equal depth the later wins",
       {KeyBinding("cmd-k", Copy(), "Editor"), KeyBinding("cmd-k", Paste(), "Editor")},
       workspace_editor,
       {"test::Paste", "test::Copy"}},
      {"an inner context beats a later outer one",
       {KeyBinding("cmd-k", Copy(), "Editor"), KeyBinding("cmd-k", Paste(), "Workspace")},
       workspace_editor,
       {"test::Copy", "test::Paste"}},
      {"a predicate that holds nowhere",
       {KeyBinding("cmd-k", Copy(), "Terminal"), KeyBinding("cmd-k", Paste())},
       workspace_editor,
       {"test::Paste"}},
      {"predicates never hold on an empty stack",
       {KeyBinding("cmd-k", Copy(), "!Terminal"), KeyBinding("cmd-k", Paste())},
       {""},
       {"test::Paste"}},
      {"user NoAction in an inner context hides an outer binding",
       {KeyBinding("cmd-k", Copy(), "Workspace"), with_meta(KeyBinding("cmd-k", NoAction(), "Editor"), 0)},
       workspace_editor,
       {}},
      {"NoAction in an outer context does not hide an inner binding",
       {KeyBinding("cmd-k", Copy(), "Editor"), with_meta(KeyBinding("cmd-k", NoAction(), "Workspace"), 0)},
       workspace_editor,
       {"test::Copy"}},
      {"NoAction without meta stops the walk",
       {KeyBinding("cmd-k", Copy(), "Workspace"), KeyBinding("cmd-k", NoAction(), "Editor")},
       workspace_editor,
       {}},
      {"NoAction with meta 1 is passed over",
       {KeyBinding("cmd-k", Copy(), "Workspace"), with_meta(KeyBinding("cmd-k", NoAction(), "Editor"), 1)},
       workspace_editor,
       {"test::Copy"}},
      {"a binding ranked above NoAction still wins",
       {KeyBinding("cmd-k", Copy(), "Workspace"), KeyBinding("cmd-k", NoAction(), "Workspace"),
        KeyBinding("cmd-k", Paste(), "Editor")},
       workspace_editor,
       {"test::Paste"}},
      {"shifted symbols match", {KeyBinding("!", Copy())}, workspace_editor, {"test::Copy"}, "shift-1"},
      {"other keystrokes do not match", {KeyBinding("cmd-j", Copy())}, workspace_editor, {}},
  };
  for (PrecedenceCase& c : cases) {
    keymap = SharedKeymap::create();
    tree = DispatchTree(keymap, registry);
    bind(std::move(c.bindings));
    auto path = nest(c.path);
    auto result = tree.bindings_for_input(std::vector{key(c.typed)}, path);
    EXPECT_EQ(names(result.bindings), c.winners) << c.name;
    EXPECT_FALSE(result.pending) << c.name;
  }
}

TEST_F(DispatchTreeTest, LaterNoActionCancelsAPendingPrefix) {
  bind({KeyBinding("cmd-k cmd-s", SaveAll()), with_meta(KeyBinding("cmd-k cmd-s", NoAction()), 0)});
  auto path = nest({"Workspace"});
  auto result = tree.dispatch_key({}, key("cmd-k"), path);
  EXPECT_TRUE(result.pending.empty());
  EXPECT_TRUE(result.bindings.empty());
}

TEST_F(DispatchTreeTest, EarlierNoActionDoesNotCancelAPendingPrefix) {
  bind({KeyBinding("cmd-k cmd-s", NoAction()), KeyBinding("cmd-k cmd-s", SaveAll())});
  auto path = nest({"Workspace"});
  EXPECT_EQ(describe(tree.dispatch_key({}, key("cmd-k"), path).pending), (Strings{"cmd-k"}));
}

TEST_F(DispatchTreeTest, LongerBindingsOlderThanTheWinnerDoNotWait) {
  bind({KeyBinding("cmd-k cmd-s", SaveAll()), KeyBinding("cmd-k", Save())});
  auto path = nest({"Workspace"});
  auto result = tree.dispatch_key({}, key("cmd-k"), path);
  EXPECT_TRUE(result.pending.empty());
  EXPECT_EQ(names(result.bindings), (Strings{"test::Save"}));
}

TEST_F(DispatchTreeTest, FlushReplaysEveryPendingKeystroke) {
  bind({KeyBinding("a", Copy()), KeyBinding("a b c", Save())});
  auto path = nest({"Workspace"});
  EXPECT_EQ(describe(tree.flush_dispatch({key("a"), key("b")}, path)), (Strings{"a:test::Copy", "b:"}));
}

TEST_F(DispatchTreeTest, ReplayConsumesTheLongestBoundPrefix) {
  bind({KeyBinding("a b", Paste()), KeyBinding("a b c d", Save())});
  auto path = nest({"Workspace"});
  auto [rest, replays] = tree.replay_prefix({key("a"), key("b"), key("c")}, path);
  EXPECT_EQ(describe(replays), (Strings{"b:test::Paste"}));
  EXPECT_EQ(describe(rest), (Strings{"c"}));
  EXPECT_EQ(describe(tree.flush_dispatch({key("a"), key("b"), key("c")}, path)), (Strings{"b:test::Paste", "c:"}));
}

TEST_F(DispatchTreeTest, HighestPrecedenceBindingForAction) {
  bind({KeyBinding("cmd-j", Copy()), KeyBinding("cmd-k", Copy(), "Editor"), KeyBinding("cmd-k", Paste()),
        KeyBinding("cmd-t", Close(), "Terminal"), KeyBinding("cmd-w", Save()), KeyBinding("cmd-w", NoAction())});
  std::vector<KeyContext> stack{KeyContext::parse("Editor")};

  auto copy = tree.highest_precedence_binding_for_action(Copy(), stack);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->keystrokes.front().key(), "j") << "cmd-k runs Paste here";

  auto paste = tree.highest_precedence_binding_for_action(Paste(), stack);
  ASSERT_TRUE(paste.has_value());
  EXPECT_EQ(paste->keystrokes.front().key(), "k");

  EXPECT_FALSE(tree.highest_precedence_binding_for_action(Close(), stack)) << "context does not hold";
  EXPECT_FALSE(tree.highest_precedence_binding_for_action(Save(), stack)) << "unbound by NoAction";
  EXPECT_FALSE(tree.highest_precedence_binding_for_action(SaveAll(), stack)) << "never bound";
}

// ---- Building and focus ----

TEST_F(DispatchTreeTest, SetActiveNodeReopensThePathFromTheRoot) {
  DispatchNodeId root = tree.push_node();
  DispatchNodeId a = tree.push_node();
  tree.set_view_id({1, 1});
  DispatchNodeId b = tree.push_node();
  tree.pop_node();
  tree.pop_node();
  DispatchNodeId c = tree.push_node();
  tree.pop_node();
  tree.pop_node();
  ASSERT_FALSE(tree.active_node_id());

  tree.set_active_node(b);
  EXPECT_EQ(tree.active_node_id(), b);
  // The view of `a` is open again, so a nested node of the same view does
  // not record it.
  DispatchNodeId inner = tree.push_node();
  tree.set_view_id({1, 1});
  EXPECT_EQ(tree.node(inner).parent, b);
  EXPECT_FALSE(tree.node(inner).view_id);
  EXPECT_EQ(tree.view_node_id({1, 1}), a);
  tree.pop_node();
  tree.pop_node();
  EXPECT_EQ(tree.active_node_id(), a);

  tree.set_active_node(c);
  EXPECT_EQ(tree.active_node_id(), c);
  tree.pop_node();
  EXPECT_EQ(tree.active_node_id(), root);
}

TEST_F(DispatchTreeTest, ViewIdIsRecordedOnTheOutermostNodeOfAView) {
  DispatchNodeId outer = tree.push_node();
  tree.set_view_id({3, 1});
  DispatchNodeId inner = tree.push_node();
  tree.set_view_id({3, 1});
  EXPECT_EQ(tree.node(outer).view_id, (EntityId{3, 1}));
  EXPECT_FALSE(tree.node(inner).view_id);
  EXPECT_EQ(tree.view_node_id({3, 1}), outer);
}

TEST_F(DispatchTreeTest, FocusPathAndContainment) {
  const FocusId outer{1, 1}, inner{2, 1}, sibling{3, 1}, absent{4, 1};
  tree.push_node();
  tree.set_focus_id(outer);
  tree.push_node();
  tree.push_node();
  tree.set_focus_id(inner);
  tree.pop_node();
  tree.pop_node();
  tree.push_node();
  tree.set_focus_id(sibling);

  EXPECT_EQ(tree.focus_path(inner), (std::vector<FocusId>{outer, inner}));
  EXPECT_TRUE(tree.focus_path(absent).empty());
  EXPECT_TRUE(tree.focus_contains(outer, inner));
  EXPECT_FALSE(tree.focus_contains(inner, outer));
  EXPECT_FALSE(tree.focus_contains(sibling, inner));
  EXPECT_TRUE(tree.focus_contains(absent, absent));
  EXPECT_FALSE(tree.focus_contains(outer, absent));

  // A later node takes a focus id over.
  DispatchNodeId later = tree.push_node();
  tree.set_focus_id(inner);
  EXPECT_EQ(tree.focusable_node_id(inner), later);
}

TEST_F(DispatchTreeTest, TruncateDropsNodesAndTheirMapEntries) {
  tree.push_node();
  tree.push_node();
  tree.set_focus_id({1, 1});
  tree.pop_node();
  tree.push_node();
  tree.set_view_id({9, 1});
  tree.pop_node();
  ASSERT_EQ(tree.len(), 3u);

  tree.truncate(3);
  EXPECT_EQ(tree.len(), 3u);
  tree.truncate(1);
  EXPECT_EQ(tree.len(), 1u);
  EXPECT_FALSE(tree.focusable_node_id({1, 1}));
  EXPECT_FALSE(tree.view_node_id({9, 1}));
}

TEST_F(DispatchTreeTest, ReuseSubtreeCopiesNodesAndMovesListeners) {
  DispatchTree previous(keymap, registry);
  previous.push_node();  // 0
  previous.push_node();  // 1
  previous.set_key_context(KeyContext::parse("Pane"));
  previous.set_focus_id({5, 1});
  previous.on_action(Copy::action_type_id(), action_listener());
  previous.push_node();  // 2
  previous.on_key_event(key_listener());
  previous.pop_node();
  previous.pop_node();
  previous.push_node();  // 3
  previous.set_view_id({7, 1});
  previous.pop_node();
  previous.pop_node();

  tree.push_node();
  auto reused = tree.reuse_subtree({1, 4}, previous, FocusId{5, 1});
  EXPECT_EQ(reused.new_range, (DispatchNodeRange{1, 4}));
  EXPECT_EQ(reused.old_range, (DispatchNodeRange{1, 4}));
  EXPECT_TRUE(reused.contains_focus);
  EXPECT_EQ(tree.active_node_id(), 0u) << "the copied nodes are closed again";

  EXPECT_EQ(tree.node(1).parent, 0u);
  EXPECT_EQ(tree.node(2).parent, 1u);
  EXPECT_EQ(tree.node(3).parent, 0u);
  EXPECT_TRUE(tree.node(1).context->contains("Pane"));
  EXPECT_EQ(tree.focusable_node_id({5, 1}), 1u);
  EXPECT_EQ(tree.view_node_id({7, 1}), 3u);
  EXPECT_EQ(tree.node(1).action_listeners.size(), 1u);
  EXPECT_EQ(tree.node(2).key_listeners.size(), 1u);
  EXPECT_TRUE(previous.node(1).action_listeners.empty());
  EXPECT_TRUE(previous.node(2).key_listeners.empty());

  EXPECT_FALSE(tree.reuse_subtree({1, 4}, previous, FocusId{6, 1}).contains_focus);
  size_t length = tree.len();
  auto empty = tree.reuse_subtree({2, 2}, previous, std::nullopt);
  EXPECT_EQ(empty.new_range.size(), 0u);
  EXPECT_EQ(tree.len(), length);
}

TEST_F(DispatchTreeTest, AvailableActionsOnePerTypeSortedAndBuildable) {
  DispatchNodeId root = tree.push_node();
  tree.on_action(Paste::action_type_id(), action_listener());
  tree.on_action(Copy::action_type_id(), action_listener());
  DispatchNodeId child = tree.push_node();
  tree.on_action(Copy::action_type_id(), action_listener());
  tree.on_action(Open::action_type_id(), action_listener());

  auto actions = tree.available_actions(child);
  ASSERT_EQ(actions.size(), 2u) << "Open cannot be built without data";
  EXPECT_TRUE(actions[0]->is<Copy>());
  EXPECT_TRUE(actions[1]->is<Paste>());

  EXPECT_TRUE(tree.is_action_available(Paste(), child));
  EXPECT_TRUE(tree.is_action_available(Open("/x"), child));
  EXPECT_FALSE(tree.is_action_available(Open("/x"), root));
  EXPECT_FALSE(tree.is_action_available(Save(), child));
}

TEST(DispatchTreeDeathTest, MisuseAborts) {
  DispatchTree tree(SharedKeymap::create(), std::make_shared<const ActionRegistry>());
  EXPECT_DEATH(tree.pop_node(), "dispatch tree has no current node");
  EXPECT_DEATH(tree.set_key_context(KeyContext()), "dispatch tree has no current node");
  EXPECT_DEATH(tree.node(3), "no such node in the dispatch tree");
  EXPECT_DEATH(tree.truncate(1), "dispatch tree truncated beyond its length");
}

}  // namespace
}  // namespace duve
