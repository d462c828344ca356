// Every key press is matched against the whole keymap along the focused
// element's path before anything else happens; it has to stay far below a
// frame's budget. Goal: under 2 µs per keystroke with 500 bindings and a
// 20-deep tree (an absolute goal: compare the printed times against it).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "duve/action.h"
#include "duve/action_registry.h"
#include "duve/key_dispatch.h"
#include "duve/keymap.h"
#include "duve/keymap/binding.h"

namespace bench_actions {
DUVE_ACTION(A);
DUVE_ACTION(B);
DUVE_ACTION(C);
DUVE_ACTION(D);
}  // namespace bench_actions

DUVE_REGISTER_ACTION(bench_actions::A, "bench::A");
DUVE_REGISTER_ACTION(bench_actions::B, "bench::B");
DUVE_REGISTER_ACTION(bench_actions::C, "bench::C");
DUVE_REGISTER_ACTION(bench_actions::D, "bench::D");

namespace {

constexpr int kDepth = 20;
constexpr int kBindings = 500;

struct Fixture {
  std::shared_ptr<duve::SharedKeymap> keymap = duve::SharedKeymap::create();
  std::shared_ptr<const duve::ActionRegistry> registry = std::make_shared<const duve::ActionRegistry>();
  duve::DispatchTree tree{keymap, registry};
  duve::DispatchNodeId focused = 0;

  Fixture() {
    // A window-like nesting: every level has a context, some with values.
    for (int level = 0; level < kDepth; ++level) {
      tree.push_node();
      tree.set_key_context(duve::KeyContext::parse(level % 4 == 0 ? fmt::format("Level{} mode=full", level)
                                                                  : fmt::format("Level{}", level)));
    }
    focused = *tree.active_node_id();
    tree.set_focus_id({1, 1});
    for (int level = 0; level < kDepth; ++level) tree.pop_node();

    // Bindings over a realistic spread of keys, modifiers and predicates;
    // a few bind the keystrokes the benchmarks type.
    std::mt19937 random(7);
    const char* keys[] = {"a", "b", "c", "d", "e", "f", "g", "h", "j", "l",     "n",      "o",   "p",  "q",    "r",
                          "t", "u", "v", "w", "x", "y", "z", "1", "2", "enter", "escape", "tab", "up", "down", "f5"};
    const char* modifiers[] = {"cmd-", "ctrl-", "alt-", "cmd-shift-", "ctrl-alt-", "shift-"};
    std::vector<duve::KeyBinding> bindings;
    for (int i = 0; i < kBindings; ++i) {
      std::string keystrokes =
          fmt::format("{}{}", modifiers[random() % std::size(modifiers)], keys[random() % std::size(keys)]);
      if (i % 10 == 0) keystrokes += fmt::format(" {}", keys[random() % std::size(keys)]);
      int level = static_cast<int>(random() % (kDepth + 5));  // some name no level of the tree
      std::optional<std::string> context;
      switch (i % 5) {
        case 0: break;
        case 1: context = fmt::format("Level{}", level); break;
        case 2: context = fmt::format("Level{} > Level{}", level / 2, level); break;
        case 3: context = fmt::format("Level{} && !Input", level); break;
        case 4: context = fmt::format("Level{} && mode == full", level); break;
      }
      static const bench_actions::A a;
      static const bench_actions::B b;
      static const bench_actions::C c;
      const duve::Action* actions[] = {&a, &b, &c};
      bindings.emplace_back(keystrokes, *actions[i % 3], context);
    }
    bindings.emplace_back("ctrl-k", bench_actions::A(), "Level3");
    bindings.emplace_back("ctrl-k", bench_actions::B(), "Level19");
    bindings.emplace_back("ctrl-k", bench_actions::C());
    bindings.emplace_back("ctrl-m ctrl-s", bench_actions::D(), "Level10");
    keymap->write()->add_bindings(std::move(bindings));
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void dispatch(benchmark::State& state, const duve::Keystroke& keystroke, size_t expected_bindings, bool pending) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto path = f.tree.dispatch_path(*f.tree.focusable_node_id({1, 1}));
    auto result = f.tree.dispatch_key({}, keystroke, path);
    if (result.bindings.size() != expected_bindings || result.pending.empty() == pending) {
      state.SkipWithError("unexpected dispatch result");
      break;
    }
    benchmark::DoNotOptimize(result);
  }
}

// A plain letter typed into a text field: matches nothing.
void BM_DispatchUnboundLetter(benchmark::State& state) {
  duve::Keystroke keystroke = duve::Keystroke::parse("k").value();
  keystroke.key_char = std::string(1, 'k');
  dispatch(state, keystroke, 0, false);
}
BENCHMARK(BM_DispatchUnboundLetter);

// A shortcut bound in three contexts along the path.
void BM_DispatchBoundShortcut(benchmark::State& state) {
  dispatch(state, duve::Keystroke::parse("ctrl-k").value(), 3, false);
}
BENCHMARK(BM_DispatchBoundShortcut);

// The first keystroke of a two-keystroke binding.
void BM_DispatchPendingPrefix(benchmark::State& state) {
  dispatch(state, duve::Keystroke::parse("ctrl-m").value(), 0, true);
}
BENCHMARK(BM_DispatchPendingPrefix);

}  // namespace
