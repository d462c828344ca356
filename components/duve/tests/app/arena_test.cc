#include "duve/arena.h"

#include <gtest/gtest.h>

#include <array>

#include "util/log.h"

namespace duve {
namespace {

struct Tracked {
  int id;
  std::vector<int>* order;
  Tracked(int i, std::vector<int>* o) : id(i), order(o) {}
  Tracked(Tracked&& t) noexcept : id(t.id), order(std::exchange(t.order, nullptr)) {}
  ~Tracked() {
    if (order) order->push_back(id);
  }
};

TEST(Arena, ClearDestroysInAllocationOrder) {
  Arena arena(1024);
  std::vector<int> order;
  auto a = arena.alloc(Tracked(1, &order));
  auto b = arena.alloc(Tracked(2, &order));
  EXPECT_EQ(a->id, 1);
  arena.clear();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(Arena, ExactFitStaysThenOneByteMoreMovesOn) {
  Arena arena(64);
  (void)arena.alloc(std::array<char, 64>{});
  EXPECT_EQ(arena.chunk_count(), 1u);
  arena.clear();
  (void)arena.alloc(std::array<char, 63>{});
  (void)arena.alloc(std::array<char, 2>{});
  EXPECT_EQ(arena.chunk_count(), 2u);
  arena.clear();
  (void)arena.alloc(std::array<char, 63>{});
  (void)arena.alloc(std::array<char, 2>{});
  EXPECT_EQ(arena.chunk_count(), 2u) << "chunks are reused after a clear";
}

TEST(Arena, RespectsAlignment) {
  Arena arena(256);
  (void)arena.alloc(char{1});
  auto d = arena.alloc(double{2.0});
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&*d) % alignof(double), 0u);
}

struct Capture : util::log::LineSink {
  explicit Capture(std::vector<std::string>* l) : lines(l) {}
  void write_line(std::string_view line) override { lines->emplace_back(line); }
  std::vector<std::string>* lines;
};

TEST(Arena, GrowthIsLoggedOncePerNewChunk) {
  std::vector<std::string> lines;
  util::log::QzLogger::instance().set_sink(std::make_unique<Capture>(&lines));
  util::log::QzLogger::instance().set_max_level(util::log::Level::Trace);
  {
    Arena arena(kElementArenaChunkSize);
    (void)arena.alloc(std::array<char, kElementArenaChunkSize>{});
    (void)arena.alloc(char{});
    arena.clear();
    (void)arena.alloc(std::array<char, kElementArenaChunkSize>{});
    (void)arena.alloc(char{});
  }
  util::log::QzLogger::instance().set_sink(nullptr);
  util::log::QzLogger::instance().set_max_level(util::log::Level::Info);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(" TRACE [duve::arena] increased element arena capacity to 2048kb\n")) << lines[0];
}

TEST(ArenaDeathTest, UseAfterClearAndOversizedValues) {
  EXPECT_DEATH(
      {
        Arena arena(64);
        auto ref = arena.alloc(int{5});
        arena.clear();
        (void)arena.alloc(int{6});
        (void)*ref;
      },
      "attempted to dereference an ArenaRef after its Arena was cleared");
  EXPECT_DEATH(
      {
        Arena arena(16);
        (void)arena.alloc(std::array<char, 17>{});
      },
      "Arena chunk_size of 16 is too small to allocate 17 bytes");
}

}  // namespace
}  // namespace duve
