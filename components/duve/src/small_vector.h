#pragma once
// A list of trivially copyable values that keeps its first N inline and only
// allocates beyond them: the scratch lists of one key press.

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace duve {

template <class T, size_t N>
class SmallVector {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  void push_back(const T& value) {
    if (size_ < N) {
      inline_[size_] = value;
    } else {
      if (size_ == N) spilled_.assign(inline_.begin(), inline_.end());
      spilled_.push_back(value);
    }
    ++size_;
  }

  T* begin() { return size_ > N ? spilled_.data() : inline_.data(); }
  T* end() { return begin() + size_; }
  const T* begin() const { return size_ > N ? spilled_.data() : inline_.data(); }
  const T* end() const { return begin() + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& front() const { return *begin(); }
  const T& operator[](size_t i) const { return begin()[i]; }

  void erase(T* at) {
    std::copy(at + 1, end(), at);
    if (size_ > N) spilled_.pop_back();
    --size_;
    if (size_ == N) std::copy(spilled_.begin(), spilled_.end(), inline_.begin());
  }

 private:
  std::array<T, N> inline_;
  std::vector<T> spilled_;
  size_t size_ = 0;
};

}  // namespace duve
