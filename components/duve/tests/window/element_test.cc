#include <gtest/gtest.h>

#include "stack_guard.h"
#include "window/window_fixture.h"

namespace duve::testing {
namespace {

// Counts its phases and records the element id stack it saw.
struct Probe {
  std::optional<ElementId> element_id;
  std::vector<std::string>* log;
  using RequestLayoutState = std::monostate;
  using PrepaintState = std::monostate;
  std::optional<ElementId> id() const { return element_id; }
  std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>& id, Window& window,
                                                     App& app) {
    log->push_back(fmt::format("layout ids={} global={}", window.element_id_stack().size(), id.has_value()));
    return {window.request_layout(sized(10, 10), {}, app), {}};
  }
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, std::monostate&,
                          Window& window, App&) {
    log->push_back(fmt::format("prepaint ids={} x={}", window.element_id_stack().size(), bounds.origin.x.value));
    return {};
  }
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window& window,
             App&) {
    log->push_back(fmt::format("paint ids={}", window.element_id_stack().size()));
  }
};

// Runs `f(window, app)` inside a window's draw (prepaint phase, the
// application's arena current).
template <class F>
void in_draw(F&& f) {
  WindowFixture fixture;
  fixture.open([&](Window& window, Context<ScriptedView>& cx) {
    f(window, *cx);
    return into_any_element(Empty{});
  });
}

TEST(ElementProtocol, PhasesRunInOrderWithTheIdOnTheStack) {
  std::vector<std::string> log;
  in_draw([&](Window& window, App& app) {
    size_t depth = window.element_id_stack().size();
    AnyElement element = AnyElement::make(Probe{ElementId("probe"), &log});
    (void)element.prepaint_as_root({px(7), px(0)}, {AvailableSpace::definite(px(50)), AvailableSpace::definite(px(50))},
                                   window, app);
    element.paint(window, app);
    EXPECT_EQ(window.element_id_stack().size(), depth);
    AnyElement anonymous = AnyElement::make(Probe{std::nullopt, &log});
    (void)anonymous.request_layout(window, app);
    EXPECT_NE(element.downcast<Probe>(), nullptr);
    EXPECT_EQ(element.downcast<Empty>(), nullptr);
  });
  // Views push their own id: the root view's is on the stack already.
  EXPECT_EQ(log, (std::vector<std::string>{"layout ids=2 global=true", "prepaint ids=2 x=7", "paint ids=2",
                                           "layout ids=1 global=false"}));
}

TEST(ElementProtocol, LayoutAsRootComputesOncePerAvailableSpace) {
  in_draw([&](Window& window, App& app) {
    int measured = 0;
    Style style;
    LayoutId leaf = window.request_measured_layout(style, app, [&](Size<std::optional<Pixels>>, Size<AvailableSpace>,
                                                                   Window&, App&) {
      ++measured;
      return Size<Pixels>{px(30), px(12)};
    });
    (void)leaf;
    struct Measured {
      int* measured;
      using RequestLayoutState = std::monostate;
      using PrepaintState = std::monostate;
      std::optional<ElementId> id() const { return std::nullopt; }
      std::pair<LayoutId, std::monostate> request_layout(const std::optional<GlobalElementId>&, Window& window,
                                                         App& app) {
        return {window.request_measured_layout(Style{}, app,
                                               [m = measured](Size<std::optional<Pixels>>, Size<AvailableSpace>,
                                                              Window&, App&) {
                                                 ++*m;
                                                 return Size<Pixels>{px(30), px(12)};
                                               }),
                {}};
      }
      std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, Window&, App&) {
        return {};
      }
      void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&, Window&,
                 App&) {}
    };
    int count = 0;
    AnyElement element = AnyElement::make(Measured{&count});
    Size<AvailableSpace> space{AvailableSpace::max_content(), AvailableSpace::max_content()};
    EXPECT_EQ(element.layout_as_root(space, window, app), (Size<Pixels>{px(30), px(12)}));
    int after_first = count;
    EXPECT_GT(after_first, 0);
    (void)element.layout_as_root(space, window, app);
    EXPECT_EQ(count, after_first);
    (void)element.layout_as_root({AvailableSpace::definite(px(100)), AvailableSpace::max_content()}, window, app);
    EXPECT_GT(count, after_first);
    // A NaN width never equals the stored one.
    int before_nan = count;
    Size<AvailableSpace> nan{AvailableSpace::definite(px(NAN)), AvailableSpace::max_content()};
    (void)element.layout_as_root(nan, window, app);
    int after_nan = count;
    (void)element.layout_as_root(nan, window, app);
    EXPECT_GE(after_nan, before_nan);
    EXPECT_GT(count, after_nan);
  });
}

TEST(ElementProtocolDeathTest, PhaseOrderViolationsAreFatal) {
  struct Case {
    const char* message;
    std::function<void(AnyElement&, Window&, App&)> misuse;
  };
  std::vector<Case> cases = {
      {"must call request_layout only once",
       [](AnyElement& e, Window& w, App& a) {
         (void)e.request_layout(w, a);
         (void)e.request_layout(w, a);
       }},
      {"must call request_layout before prepaint", [](AnyElement& e, Window& w, App& a) { (void)e.prepaint(w, a); }},
      {"must call prepaint before paint",
       [](AnyElement& e, Window& w, App& a) {
         (void)e.request_layout(w, a);
         e.paint(w, a);
       }},
      {"cannot measure after painting",
       [](AnyElement& e, Window& w, App& a) {
         Size<AvailableSpace> space{AvailableSpace::max_content(), AvailableSpace::max_content()};
         (void)e.prepaint_as_root({}, space, w, a);
         (void)e.layout_as_root(space, w, a);
       }},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(in_draw([&](Window& w, App& a) {
                   AnyElement e = AnyElement::make(Empty{});
                   c.misuse(e, w, a);
                 }),
                 c.message);
  }
}

TEST(ElementProtocolDeathTest, UsingAnElementAfterItsArenaWasClearedIsFatal) {
  EXPECT_DEATH(
      {
        std::optional<AnyElement> kept;
        WindowFixture f;
        auto handle = f.open([&](Window&, Context<ScriptedView>&) {
          kept = AnyElement::make(Empty{});
          return into_any_element(Empty{});
        });
        f.update_window(handle, [&](Window& w, App& a) { (void)kept->request_layout(w, a); });
      },
      "attempted to dereference an ArenaRef after its Arena was cleared");
}

TEST(ElementProtocol, ComponentsGiveTheirChildrenStableIds) {
  struct Labelled {
    std::vector<std::string>* log;
    AnyElement render(Window&, App&) { return into_any_element(Probe{ElementId("inner"), log}); }
  };
  std::vector<std::string> log;
  in_draw([&](Window& window, App& app) {
    AnyElement element = AnyElement::make(Component<Labelled>(Labelled{&log}));
    (void)element.request_layout(window, app);
  });
  // The root view's id, the component's type name, the probe's id.
  EXPECT_EQ(log, (std::vector<std::string>{"layout ids=3 global=true"}));
}

// ---- element ids

TEST(ElementIdTest, EqualityHashingAndPrinting) {
  std::string owned = "row";
  EXPECT_EQ(ElementId("row"), ElementId(SharedString(owned)));
  EXPECT_EQ(ElementId("row").hash(), ElementId(SharedString(owned)).hash());
  EXPECT_NE(ElementId(7u), ElementId("7"));
  EXPECT_EQ(ElementId(7u).to_string(), ElementId("7").to_string());
  EXPECT_EQ(ElementId::label_and_number("row", 3).to_string(), "row-3");
  ElementId nested = ElementId::labelled_child(ElementId::labelled_child(ElementId("list"), "item"), "icon");
  EXPECT_EQ(nested.to_string(), "list-item-icon");
  EXPECT_EQ(ElementId::labelled_child(ElementId("list"), "item"), ElementId::labelled_child(ElementId("list"), "item"));
  EXPECT_EQ(ElementId::file_path("a/b"), ElementId::file_path("a//b/"));
  EXPECT_EQ(ElementId::file_path("a/b").hash(), ElementId::file_path("a//b/").hash());
  EXPECT_EQ(ElementId::entity_view(EntityId{3, 1}).to_string(), "view-4294967299");
  ElementId::Uuid uuid{};
  for (uint8_t i = 0; i < 16; ++i) uuid.bytes[i] = i;
  EXPECT_EQ(ElementId(uuid).to_string(), "00010203-0405-0607-0809-0a0b0c0d0e0f");
  EXPECT_EQ(ElementId(ElementId::FocusHandle{FocusId{1, 1}}).to_string(), "FocusHandle");
  EXPECT_EQ(ElementId(ElementId::SourceLocation{"a.cc", 3, 9}).to_string(), "a.cc:3:9");
}

// ---- stack guard

size_t deep(size_t n) {
  volatile char pad[512];
  pad[0] = static_cast<char>(n);
  if (n == 0) return pad[0];
  return with_stack_guard([&] { return deep(n - 1); }) + 1;
}

TEST(StackGuard, DeepRecursionMovesToNewSegments) {
  ASSERT_TRUE(remaining_stack().has_value());
  // Far more than the 8 MiB main stack holds at ~1 KiB per level.
  EXPECT_EQ(deep(20000), 20000u);
  int ran = 0;
  run_on_new_stack([&] {
    ++ran;
    EXPECT_LT(*remaining_stack(), kStackGuardSegment);
  });
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace duve::testing
