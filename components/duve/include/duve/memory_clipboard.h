#pragma once
// A clipboard kept in memory, with the same layout and rules as a system
// clipboard: the test platform's clipboard, and the find clipboard (the
// shared search text) on a system that has none to share.
//
//   MemoryClipboard clipboard;
//   clipboard.write(ClipboardItem::new_string("hello"));
//   clipboard.read();   // the item, read back the way a system clipboard is
//
// Any thread.

#include <mutex>
#include <optional>

#include "duve/clipboard.h"

namespace duve {

class MemoryClipboard {
 public:
  void write(ClipboardItem item);
  std::optional<ClipboardItem> read() const;
  bool has_text() const;
  bool has_image() const;

  // What another program does when it puts something on the clipboard.
  void set_contents(ClipboardContents contents);
  ClipboardContents contents() const;

 private:
  mutable std::mutex mutex_;
  ClipboardContents contents_;
};

}  // namespace duve
