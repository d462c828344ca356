#include "platform/linux/instance_buffer_pool.h"

namespace duve::linux_platform {

InstanceBuffer InstanceBufferPool::acquire() {
  size_t size;
  {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      InstanceBuffer buffer = std::move(free_.back());
      free_.pop_back();
      return buffer;
    }
    size = buffer_size_;
  }
  return {std::make_unique_for_overwrite<std::byte[]>(size), size};
}

void InstanceBufferPool::release(InstanceBuffer buffer) {
  std::lock_guard lock(mutex_);
  if (buffer.size == buffer_size_) free_.push_back(std::move(buffer));
}

std::optional<size_t> InstanceBufferPool::grow() {
  std::lock_guard lock(mutex_);
  if (buffer_size_ >= max_size_) return std::nullopt;
  buffer_size_ *= 2;
  free_.clear();
  return buffer_size_;
}

size_t InstanceBufferPool::buffer_size() const {
  std::lock_guard lock(mutex_);
  return buffer_size_;
}

}  // namespace duve::linux_platform
