#include "platform/linux/file_drop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../window/window_fixture.h"

namespace duve::linux_platform {
namespace {

using duve::testing::ScriptedView;
using duve::testing::TestBox;
using duve::testing::WindowFixture;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Each event as "kind x,y [paths]".
std::string describe(const PlatformInput& input) {
  const auto& drop = std::get<FileDropEvent>(input);
  auto at = [](Point<Pixels> p) { return fmt::format("{},{}", p.x.value, p.y.value); };
  return std::visit(Overloaded{
                        [&](const FileDropEvent::Entered& e) {
                          std::string out = "entered " + at(e.position);
                          for (const auto& p : e.paths.paths) out += " " + p.string();
                          return out;
                        },
                        [&](const FileDropEvent::Pending& e) { return "pending " + at(e.position); },
                        [&](const FileDropEvent::Submit& e) { return "submit " + at(e.position); },
                        [&](const FileDropEvent::Exited&) { return std::string("exited"); },
                    },
                    drop.kind);
}

struct Recorder {
  std::vector<std::string> events;
  bool has_callback = true;
  std::vector<bool> dragged_while_sending;
  FileDrop* drop = nullptr;
  FileDrop::Send send() {
    return [this](PlatformInput input) {
      if (!has_callback) return false;
      events.push_back(describe(input));
      dragged_while_sending.push_back(drop->files_dragged());
      return true;
    };
  }
};

TEST(FileDrop, ADropPlaysTheWholeDragInOrderAndClearsTheDraggedState) {
  FileDrop drop;
  Recorder r{.drop = &drop};
  drop.begin();
  drop.file("/home/u/b.txt");
  drop.file("/home/u/a dir/a.txt");
  EXPECT_FALSE(drop.files_dragged());
  EXPECT_TRUE(drop.complete({px(12), px(34)}, r.send()));
  EXPECT_EQ(r.events, (std::vector<std::string>{"entered 12,34 /home/u/b.txt /home/u/a dir/a.txt", "pending 12,34",
                                                "submit 12,34", "exited"}));
  EXPECT_EQ(r.dragged_while_sending, (std::vector<bool>{false, true, true, true}));
  EXPECT_FALSE(drop.files_dragged());
  EXPECT_EQ(drop.pending_files(), 0u);
  // The next drop starts from nothing.
  r.events.clear();
  drop.begin();
  drop.file("/c");
  EXPECT_TRUE(drop.complete({px(0), px(0)}, r.send()));
  EXPECT_EQ(r.events.front(), "entered 0,0 /c");
}

TEST(FileDrop, RefusedAndCancelledDropsSendNothingAndLeaveNoState) {
  FileDrop drop;
  Recorder r{.drop = &drop};
  // Dragged text: no file names.
  drop.begin();
  EXPECT_FALSE(drop.complete({px(1), px(1)}, r.send()));
  // No input callback: the drop is refused after the attempt to enter.
  drop.begin();
  drop.file("/a");
  r.has_callback = false;
  EXPECT_FALSE(drop.complete({px(1), px(1)}, r.send()));
  EXPECT_FALSE(drop.files_dragged());
  EXPECT_EQ(drop.pending_files(), 0u);
  r.has_callback = true;
  // A drop that never completed is forgotten by the next one.
  drop.begin();
  drop.file("/stale");
  drop.begin();
  drop.file("/fresh");
  EXPECT_TRUE(drop.complete({px(1), px(1)}, r.send()));
  EXPECT_EQ(r.events.front(), "entered 1,1 /fresh");
  // An abandoned drop leaves nothing behind.
  r.events.clear();
  drop.begin();
  drop.file("/gone");
  drop.abandon();
  EXPECT_FALSE(drop.complete({px(1), px(1)}, r.send()));
  EXPECT_TRUE(r.events.empty());
}

TEST(FileDrop, FileNamesThatAreNotUtf8KeepTheirBytes) {
  FileDrop drop;
  Recorder r{.drop = &drop};
  std::vector<std::filesystem::path> seen;
  drop.begin();
  drop.file("/tmp/caf\xE9.txt");
  drop.file("");  // nothing to open
  (void)drop.complete({px(0), px(0)}, [&](PlatformInput input) {
    if (auto* e = std::get_if<FileDropEvent::Entered>(&std::get<FileDropEvent>(input).kind)) seen = e->paths.paths;
    return true;
  });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].native(), "/tmp/caf\xE9.txt");
}

TEST(FileDrop, TheWindowSeesTheFilesAsADragThatEndsOnRelease) {
  WindowFixture f;
  std::vector<std::string> seen;
  auto handle = f.open([&](Window&, Context<ScriptedView>&) {
    TestBox target(duve::testing::sized(100, 100));
    target.on_paint = [&](Bounds<Pixels>, Window& window, App&) {
      window.on_mouse_event<MouseUpEvent>([&](const MouseUpEvent& e, DispatchPhase phase, Window&, App& app) {
        if (phase != DispatchPhase::Bubble) return;
        const ExternalPaths* paths = app.active_drag && app.active_drag->value_type == TypeId::of<ExternalPaths>()
                                         ? static_cast<const ExternalPaths*>(app.active_drag->value.get())
                                         : nullptr;
        seen.push_back(fmt::format("up {},{} {}", e.position.x.value, e.position.y.value,
                                   paths ? paths->paths.at(0).string() : "-"));
      });
    };
    return into_any_element(std::move(target));
  });
  TestWindow& w = f.test_window(handle);
  w.request_frame();
  FileDrop drop;
  drop.begin();
  drop.file("/x/y.png");
  EXPECT_TRUE(drop.complete({px(40), px(50)}, [&](PlatformInput input) {
    (void)w.simulate_input(std::move(input));
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"up 40,50 /x/y.png"}));
  EXPECT_FALSE(f.update([](App& app) { return app.has_active_drag(); }));
}

}  // namespace
}  // namespace duve::linux_platform
