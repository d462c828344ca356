#pragma once
// Keyboard focus handles.
//
// A view asks the application for a `FocusHandle` (`App::focus_handle`) and
// gives it to the element that should take focus; the window remembers only
// the focused `FocusId` and finds the element through each rendered frame.
// Every live handle counts in the application's `FocusMap`: an id means
// something exactly as long as a handle to it lives. When the last one goes,
// the id is refused at once (`FocusHandle::for_id` answers nothing) and freed
// at the next effect flush, which also takes focus away from windows that
// had it.
//
//   FocusHandle handle = app.focus_handle();
//   window.focus(handle);
//   bool focused = handle.is_focused(window);
//
// Handles may be copied and dropped on any thread (the map has a read-write
// lock and atomic counts); the window-side queries run on the main thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "duve/counted_slots.h"
#include "duve/focus_id.h"
#include "duve/fwd.h"

namespace duve {

class FocusMap {
 public:
  // A new id with count 1, tab index 0, no tab stop.
  FocusId allocate();
  // One more count, unless the id is gone or its count is 0; with the entry's
  // tab index and tab-stop flag.
  struct Entry {
    int64_t tab_index = 0;
    bool tab_stop = false;
  };
  std::optional<Entry> try_increment(FocusId id);
  void decrement(FocusId id);
  void set_tab_index(FocusId id, int64_t tab_index);
  void set_tab_stop(FocusId id, bool tab_stop);

  // The ids whose count is 0, from slot 1 up.
  std::vector<FocusId> dropped();
  // Frees the slot when its count is still 0.
  void remove_if_dropped(FocusId id);
  size_t live_count();

 private:
  CountedSlots<FocusId, Entry> slots_;
  // Entries whose count reached 0 and that are not freed yet: the flush
  // looks at the table only when there are some.
  std::atomic<size_t> dropped_count_{0};
};

class FocusHandle {
 public:
  // Adopts one count of `id`.
  FocusHandle(FocusId id, std::shared_ptr<FocusMap> map, int64_t tab_index = 0, bool tab_stop = false)
      : id_(id), map_(std::move(map)), tab_index_(tab_index), tab_stop_(tab_stop) {}
  // A handle for a live id; nothing when its last handle is gone.
  static std::optional<FocusHandle> for_id(FocusId id, const std::shared_ptr<FocusMap>& map);

  FocusHandle(const FocusHandle& other);
  FocusHandle& operator=(const FocusHandle& other);
  FocusHandle(FocusHandle&& other) noexcept
      : id_(other.id_), map_(std::move(other.map_)), tab_index_(other.tab_index_), tab_stop_(other.tab_stop_) {}
  FocusHandle& operator=(FocusHandle&& other) noexcept;
  ~FocusHandle();

  FocusId id() const { return id_; }
  int64_t tab_index() const { return tab_index_; }
  bool tab_stop() const { return tab_stop_; }
  // Changes the handle and the id's entry, which later copies carry.
  FocusHandle& set_tab_index(int64_t tab_index);
  FocusHandle& set_tab_stop(bool tab_stop);

  // ---- window side (main thread)
  void focus(Window& window, App& app) const;
  bool is_focused(const Window& window) const;
  // The window's focused element is this one or lies inside it.
  bool contains_focused(const Window& window) const;
  // This element is the focused one or lies inside it.
  bool within_focused(const Window& window) const;

  friend bool operator==(const FocusHandle& a, const FocusHandle& b) { return a.id_ == b.id_; }

 private:
  FocusId id_;
  std::shared_ptr<FocusMap> map_;
  int64_t tab_index_ = 0;
  bool tab_stop_ = false;
};

}  // namespace duve
