#include "util/arc_cow.h"

#include <cstring>
#include <new>

namespace util {

// The count and the bytes share one allocation; the text follows the header.
struct ArcCow::Rep {
  std::atomic<size_t> count;
  char* text() { return reinterpret_cast<char*>(this + 1); }
};

ArcCow::ArcCow(std::string_view text) : data_(""), size_(0) {
  if (text.empty()) return;
  void* memory = ::operator new(sizeof(Rep) + text.size() + 1);
  rep_ = new (memory) Rep{1};
  std::memcpy(rep_->text(), text.data(), text.size());
  rep_->text()[text.size()] = '\0';
  data_ = rep_->text();
  size_ = text.size();
}

void ArcCow::retain() noexcept {
  if (rep_) rep_->count.fetch_add(1, std::memory_order_relaxed);
}

void ArcCow::release() noexcept {
  if (rep_ && rep_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    rep_->~Rep();
    ::operator delete(rep_);
  }
}

}  // namespace util
