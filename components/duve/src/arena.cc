#include "duve/arena.h"

#include <fmt/format.h>

#include "util/log.h"

namespace duve {
namespace {

thread_local ElementArena* current_arena = nullptr;

}  // namespace

Arena::Arena(size_t chunk_size) : valid_(std::make_shared<bool>(true)), chunk_size_(chunk_size) {
  if (chunk_size == 0) util::fatal("an arena needs a non-zero chunk size");
  chunks_.push_back(Chunk{std::make_unique<std::byte[]>(chunk_size)});
}

Arena::~Arena() { clear(); }

void* Arena::try_place(Chunk& chunk, size_t size, size_t align) {
  auto base = reinterpret_cast<uintptr_t>(chunk.memory.get());
  uintptr_t aligned = (base + chunk.offset + align - 1) & ~(uintptr_t{align} - 1);
  if (aligned + size > base + chunk_size_) return nullptr;
  chunk.offset = aligned + size - base;
  return reinterpret_cast<void*>(aligned);
}

void* Arena::allocate(size_t size, size_t align) {
  if (void* at = try_place(chunks_[current_], size, align)) return at;
  ++current_;
  if (current_ == chunks_.size()) {
    chunks_.push_back(Chunk{std::make_unique<std::byte[]>(chunk_size_)});
    QZ_LOG_TARGET(util::log::Level::Trace, "duve::arena", "increased element arena capacity to {}kb",
                  chunks_.size() * chunk_size_ / 1024);
  }
  if (void* at = try_place(chunks_[current_], size, align)) return at;
  util::fatal(fmt::format("Arena chunk_size of {} is too small to allocate {} bytes", chunk_size_, size));
}

void Arena::clear() {
  *valid_ = false;
  valid_ = std::make_shared<bool>(true);
  std::vector<Element> elements = std::exchange(elements_, {});
  for (const Element& e : elements) e.drop(e.value);
  for (size_t i = 0; i <= current_ && i < chunks_.size(); ++i) chunks_[i].offset = 0;
  current_ = 0;
}

ElementArena& current_element_arena() {
  if (current_arena) return *current_arena;
  thread_local ElementArena fallback(kElementArenaChunkSize);
  return fallback;
}

CurrentArenaScope::CurrentArenaScope(ElementArena& arena) : previous_(current_arena) { current_arena = &arena; }

CurrentArenaScope::~CurrentArenaScope() { current_arena = previous_; }

}  // namespace duve
