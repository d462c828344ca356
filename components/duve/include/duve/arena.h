#pragma once
// `Arena`: the per-frame bump allocator of type-erased elements.
//
// Allocation is a pointer bump in a large chunk; `clear` destroys every value
// allocated since the last clear, in allocation order, and keeps the chunks
// for the next frame. An `ArenaRef` checks on every use that its arena has
// not been cleared since it was made, and ends the program instead of
// touching freed memory. Single-threaded: the application's element arena is
// used on the main thread, and each thread has a fallback arena.
//
//   ArenaRef<Div> div = current_element_arena().alloc(Div{});
//   div->paint(...);
//   arena.clear();          // div is gone; using it now is fatal

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "duve/borrow.h"
#include "util/fatal.h"

namespace duve {

template <class T>
class ArenaRef {
 public:
  ArenaRef(T* value, std::shared_ptr<bool> valid) : value_(value), valid_(std::move(valid)) {}

  T& get() const {
    if (!*valid_) util::fatal("attempted to dereference an ArenaRef after its Arena was cleared");
    return *value_;
  }
  T* operator->() const { return &get(); }
  T& operator*() const { return get(); }

  // The same value seen as a base class.
  template <class U>
  ArenaRef<U> as() const {
    return ArenaRef<U>(static_cast<U*>(value_), valid_);
  }

 private:
  T* value_;
  std::shared_ptr<bool> valid_;
};

class Arena {
 public:
  explicit Arena(size_t chunk_size);
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  template <class T>
  ArenaRef<T> alloc(T value) {
    void* at = allocate(sizeof(T), alignof(T));
    T* placed = new (at) T(std::move(value));
    elements_.push_back(Element{[](void* p) { static_cast<T*>(p)->~T(); }, placed});
    return ArenaRef<T>(placed, valid_);
  }

  void clear();
  size_t chunk_count() const { return chunks_.size(); }
  size_t chunk_size() const { return chunk_size_; }

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> memory;
    size_t offset = 0;
  };
  struct Element {
    void (*drop)(void*);
    void* value;
  };
  void* allocate(size_t size, size_t align);
  void* try_place(Chunk& chunk, size_t size, size_t align);

  std::vector<Chunk> chunks_;
  std::vector<Element> elements_;
  std::shared_ptr<bool> valid_;
  size_t chunk_size_;
  size_t current_ = 0;
};

// An arena with the exclusive borrow every element arena is used under.
struct ElementArena {
  explicit ElementArena(size_t chunk_size) : arena(chunk_size) {}
  BorrowFlag flag;
  Arena arena;
};

inline constexpr size_t kElementArenaChunkSize = 1048576;

// The arena elements are allocated in: the one a draw made current, else
// the thread's fallback arena.
ElementArena& current_element_arena();

// Makes `arena` current for its lifetime (a draw does this), restoring the
// previous one afterwards.
class CurrentArenaScope {
 public:
  explicit CurrentArenaScope(ElementArena& arena);
  ~CurrentArenaScope();
  CurrentArenaScope(const CurrentArenaScope&) = delete;
  CurrentArenaScope& operator=(const CurrentArenaScope&) = delete;

 private:
  ElementArena* previous_;
};

}  // namespace duve
