#pragma once
// A window's cache of shaped lines, kept across two frames.
//
// Layouts asked for while a frame is built land in the current frame; at the
// end of the frame the window calls `rotate_frames`, and the current frame
// becomes the previous one. A layout asked for again (or carried over with
// `reuse_layouts` for a view whose previous output the window reuses) moves
// forward into the current frame; one not asked for during a whole frame is
// dropped at the next rotation. Layouts handed out are shared and stay valid
// for as long as their holders keep them.
//
//   auto layout = cache.layout_line(text, px(14), runs, std::nullopt);
//   ...
//   cache.rotate_frames();   // end of frame
//
// Only the thread that builds the window's frames calls it; the locks keep the
// two frames consistent within each operation.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <vector>

#include "duve/shared_string.h"
#include "duve/text_system/font.h"
#include "duve/text_system/line_layout.h"

namespace duve {

class PlatformTextSystem;

// A position in the current frame's lists of used layouts: how many
// unwrapped and wrapped layouts had been used when it was taken.
struct LineLayoutIndex {
  size_t lines_index = 0;
  size_t wrapped_lines_index = 0;

  constexpr bool operator==(const LineLayoutIndex&) const = default;
};

// The borrowed form of a cache key: a lookup builds only this. A wrapped
// line's row limit is part of its key: the same text wrapped with and without
// a limit are different layouts.
struct CacheKeyRef {
  std::string_view text;
  Pixels font_size;
  std::span<const FontRun> runs;
  std::optional<Pixels> wrap_width;
  std::optional<Pixels> force_width;
  std::optional<size_t> max_lines;

  bool operator==(const CacheKeyRef& o) const;
  size_t hash() const;
};

// The owned form, stored in the cache.
struct CacheKey {
  SharedString text;
  Pixels font_size;
  std::vector<FontRun> runs;
  std::optional<Pixels> wrap_width;
  std::optional<Pixels> force_width;
  std::optional<size_t> max_lines;

  CacheKeyRef as_cache_key_ref() const { return {text.view(), font_size, runs, wrap_width, force_width, max_lines}; }
};

inline CacheKeyRef as_cache_key_ref(const CacheKeyRef& key) { return key; }
inline CacheKeyRef as_cache_key_ref(const CacheKey& key) { return key.as_cache_key_ref(); }

class LineLayoutCache {
 public:
  explicit LineLayoutCache(std::shared_ptr<PlatformTextSystem> platform);
  ~LineLayoutCache();
  LineLayoutCache(const LineLayoutCache&) = delete;
  LineLayoutCache& operator=(const LineLayoutCache&) = delete;

  // `runs` cover `text` exactly. With a force width every glyph more than
  // 1 px off its slot (glyph number × width) is moved onto it. Padded runs
  // get `kPaddedRunRoom` on each side. The text is copied only on a miss.
  std::shared_ptr<const LineLayout> layout_line(std::string_view text, Pixels font_size,
                                                std::span<const FontRun> runs, std::optional<Pixels> force_width);
  std::shared_ptr<const LineLayout> layout_line(const SharedString& text, Pixels font_size,
                                                std::span<const FontRun> runs, std::optional<Pixels> force_width);
  template <size_t N>
  std::shared_ptr<const LineLayout> layout_line(const char (&literal)[N], Pixels font_size,
                                                std::span<const FontRun> runs, std::optional<Pixels> force_width) {
    return layout_line(std::string_view(literal, N - 1), font_size, runs, force_width);
  }

  // The line and where it breaks into rows at `wrap_width` (no rows without
  // one), with at most `max_lines` rows when given (0 places no limit).
  std::shared_ptr<const WrappedLineLayout> layout_wrapped_line(const SharedString& text, Pixels font_size,
                                                               std::span<const FontRun> runs,
                                                               std::optional<Pixels> wrap_width,
                                                               std::optional<size_t> max_lines);

  // Carries the layouts the previous frame used between `start` and `end`
  // into the current frame, in order. A range outside the previous frame's
  // lists is fatal.
  void reuse_layouts(LineLayoutIndex start, LineLayoutIndex end);
  // Shortens the current frame's lists of used layouts to `index`.
  void truncate_layouts(LineLayoutIndex index);
  // Ends the frame: the current frame becomes the previous one, whose
  // contents are dropped.
  void rotate_frames();
  LineLayoutIndex layout_index() const;

 private:
  struct FrameCache;

  std::shared_ptr<const LineLayout> layout_line_impl(const CacheKeyRef& key, const SharedString* shared_text);

  std::shared_ptr<PlatformTextSystem> platform_;
  // Lock order: always the current frame before the previous one.
  mutable std::mutex previous_lock_;
  std::unique_ptr<FrameCache> previous_;
  mutable std::shared_mutex current_lock_;
  std::unique_ptr<FrameCache> current_;
};

}  // namespace duve
