#include "duve/memory_clipboard.h"

namespace duve {

void MemoryClipboard::write(ClipboardItem item) {
  std::optional<ClipboardContents> contents = clipboard_contents_for(std::move(item));
  if (!contents) return;
  std::lock_guard lock(mutex_);
  contents_ = std::move(*contents);
}

std::optional<ClipboardItem> MemoryClipboard::read() const {
  std::lock_guard lock(mutex_);
  ContentsReader reader(contents_);
  return read_clipboard(reader);
}

bool MemoryClipboard::has_text() const {
  std::lock_guard lock(mutex_);
  ContentsReader reader(contents_);
  return clipboard_has_text(reader);
}

bool MemoryClipboard::has_image() const {
  std::lock_guard lock(mutex_);
  ContentsReader reader(contents_);
  return clipboard_has_image(reader);
}

void MemoryClipboard::set_contents(ClipboardContents contents) {
  std::lock_guard lock(mutex_);
  contents_ = std::move(contents);
}

ClipboardContents MemoryClipboard::contents() const {
  std::lock_guard lock(mutex_);
  return contents_;
}

}  // namespace duve
