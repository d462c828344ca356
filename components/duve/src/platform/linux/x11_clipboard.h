#pragma once
// The system clipboard of an X11 session (the CLIPBOARD selection), read and
// written as `ClipboardItem`s with the layout of duve/clipboard.h.
//
// X11 keeps no clipboard of its own: the program that copied holds the data
// and hands it to whoever pastes. So a thread of this object's own, with a
// hidden window on a connection of its own, answers other programs for as
// long as the program owns the clipboard; reads ask the current owner. On
// quitting, the desktop's clipboard manager (where one runs) is handed a copy.
//
//   auto clipboard = QZ_TRY(X11Clipboard::connect());
//   clipboard->write(ClipboardItem::new_string("hello"));
//   std::optional<ClipboardItem> pasted = clipboard->read();
//
// Reads and writes block the caller until the clipboard thread is done with
// them (at most the reply timeout per answer awaited). Any thread may call.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "duve/clipboard.h"
#include "platform/linux/x11_selection.h"
#include "util/error.h"

namespace duve::linux_platform {

class X11Clipboard {
 public:
  // `display` empty: the DISPLAY variable.
  static util::Result<std::unique_ptr<X11Clipboard>> connect(const std::string& display = "",
                                                             X11ClipboardOptions options = {});
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  // Takes the clipboard with the item; an item of file paths only leaves it
  // as it is.
  util::Result<void> write(ClipboardItem item);
  std::optional<ClipboardItem> read();
  bool has_text();
  bool has_image();
  // Before the program quits: lets the desktop's clipboard manager keep
  // what the program copied (X11 loses it with its owner otherwise).
  ClipboardHandOver hand_over_to_manager();

 private:
  explicit X11Clipboard(std::unique_ptr<X11Selection> selection);
  void run();
  // Runs `job` on the clipboard thread and waits for it.
  template <class R>
  R on_thread(std::move_only_function<R(X11Selection&)> job);
  void wake();

  std::unique_ptr<X11Selection> selection_;
  int wake_fd_ = -1;
  std::mutex mutex_;
  std::deque<std::move_only_function<void(X11Selection&)>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace duve::linux_platform
