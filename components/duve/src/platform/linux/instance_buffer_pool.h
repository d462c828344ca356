#pragma once
// The memory every renderer of the process writes a frame's instance data
// into before it goes to the GPU in one upload. Blocks all have the pool's
// current size, start at 2 MiB and double (up to 256 MiB) whenever a frame's
// data does not fit; after growth, blocks of the old size are freed instead
// of pooled when they come back.
//
//   InstanceBuffer buffer = pool.acquire();
//   ... write at most buffer.size bytes ...
//   pool.release(std::move(buffer));
//
// Thread-safe; shared by the platform and every renderer.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace duve::linux_platform {

struct InstanceBuffer {
  std::unique_ptr<std::byte[]> bytes;
  // The pool's size when the block was made.
  size_t size = 0;
};

class InstanceBufferPool {
 public:
  static constexpr size_t kInitialSize = size_t{2} << 20;
  static constexpr size_t kMaxSize = size_t{256} << 20;

  // Other sizes serve tests of the growth rule.
  explicit InstanceBufferPool(size_t initial_size = kInitialSize, size_t max_size = kMaxSize)
      : buffer_size_(initial_size), max_size_(max_size) {}

  // The last block returned, or a new one of the current size.
  InstanceBuffer acquire();
  // Pools the block when it still has the current size, frees it otherwise.
  void release(InstanceBuffer buffer);
  // Doubles the block size and frees the pooled blocks; returns the new size,
  // or none (nothing changes) when the size has reached the limit.
  std::optional<size_t> grow();

  size_t buffer_size() const;

 private:
  mutable std::mutex mutex_;
  size_t buffer_size_;
  size_t max_size_;
  std::vector<InstanceBuffer> free_;
};

}  // namespace duve::linux_platform
