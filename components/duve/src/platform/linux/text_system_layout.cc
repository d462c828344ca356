// Shaping a line: per font run, each character cluster goes to the run's font
// when it has the glyphs, else to one of the font's own fall-back families,
// else to a face fontconfig finds for it; consecutive clusters of one face are
// shaped together by HarfBuzz.

#include <mutex>

#include "duve/platform/linux/text_system.h"
#include "platform/linux/text_system_clusters.h"
#include "platform/linux/text_system_state.h"
#include "util/utf8.h"

namespace duve {

using linux_text::Cluster;
using linux_text::ClusterIterator;
using linux_text::LoadedFont;

namespace {

// Whether `face` has a glyph for every visible character of the cluster.
bool covers(const linux_text::FontFace& face, std::string_view text, const Cluster& cluster) {
  if (cluster.end - cluster.start == 1) return face.has_char(static_cast<unsigned char>(text[cluster.start]));
  for (size_t at = cluster.start; at < cluster.end;) {
    auto d = util::utf8::decode(text.substr(at, cluster.end - at));
    if (!linux_text::is_default_ignorable(d.scalar) && !face.has_char(d.scalar)) return false;
    at += d.length;
  }
  return true;
}

class LineShaper {
 public:
  LineShaper(LinuxTextSystem::State& state, std::string_view text, Pixels font_size, LineLayout& layout)
      : state_(state), text_(text), font_size_(font_size), layout_(layout) {}

  void shape_run(size_t start, size_t end, FontId run_font) {
    LoadedFont& primary = state_.font(run_font);
    ClusterIterator clusters(text_, start, end);
    Cluster cluster;
    std::optional<FontId> segment_font;
    size_t segment_start = start;
    while (clusters.next(cluster)) {
      FontId chosen = choose(run_font, primary, cluster);
      if (segment_font != chosen) {
        if (segment_font) shape_segment(segment_start, cluster.start, *segment_font);
        segment_font = chosen;
        segment_start = cluster.start;
      }
    }
    if (segment_font) shape_segment(segment_start, end, *segment_font);
  }

  Pixels width() const { return pen_; }

 private:
  FontId choose(FontId run_font, LoadedFont& primary, const Cluster& cluster) {
    const auto& face = *primary.face;
    bool ascii = cluster.end - cluster.start == 1;
    if (ascii && face.has_char(static_cast<unsigned char>(text_[cluster.start]))) return run_font;

    if (cluster.emoji && !face.is_color()) {
      if (auto emoji = state_.fallback_font(cluster.base, primary.style, true)) {
        if (covers(*state_.font(*emoji).face, text_, cluster)) return *emoji;
      }
    }
    if (covers(face, text_, cluster)) return run_font;
    for (const auto& id : state_.fallback_ids(primary)) {
      if (id && covers(*state_.font(*id).face, text_, cluster)) return *id;
    }
    if (auto fallback = state_.fallback_font(cluster.base, primary.style, false)) {
      if (state_.font(*fallback).face->has_char(cluster.base)) return *fallback;
    }
    // Nobody has it: the run's font shows its missing-glyph box.
    return run_font;
  }

  void shape_segment(size_t start, size_t end, FontId font_id) {
    LoadedFont& font = state_.font(font_id);
    hb_buffer_t* buffer = state_.buffer;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text_.data(), static_cast<int>(text_.size()), static_cast<unsigned>(start),
                       static_cast<int>(end - start));
    hb_buffer_guess_segment_properties(buffer);
    unsigned flags = HB_BUFFER_FLAG_DEFAULT;
    if (start == 0) flags |= HB_BUFFER_FLAG_BOT;
    if (end == text_.size()) flags |= HB_BUFFER_FLAG_EOT;
    hb_buffer_set_flags(buffer, static_cast<hb_buffer_flags_t>(flags));
    hb_shape(font.face->hb_font(), buffer, font.features.data(), static_cast<unsigned>(font.features.size()));

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    if (count == 0) return;
    float scale = font_size_.value / static_cast<float>(font.face->metrics().units_per_em);
    bool emoji = font.face->is_color();

    if (layout_.runs.empty() || layout_.runs.back().font_id != font_id) {
      layout_.runs.push_back(ShapedRun{font_id, {}});
    }
    auto& glyphs = layout_.runs.back().glyphs;
    glyphs.reserve(glyphs.size() + count);
    for (unsigned i = 0; i < count; ++i) {
      glyphs.push_back(ShapedGlyph{
          .position = {pen_ + px(static_cast<float>(positions[i].x_offset) * scale),
                       px(static_cast<float>(-positions[i].y_offset) * scale)},
          .index = infos[i].cluster,
          .id = GlyphId{infos[i].codepoint},
          .is_emoji = emoji,
      });
      pen_ += px(static_cast<float>(positions[i].x_advance) * scale);
    }
  }

  LinuxTextSystem::State& state_;
  std::string_view text_;
  Pixels font_size_;
  LineLayout& layout_;
  Pixels pen_ = px(0);
};

}  // namespace

LineLayout LinuxTextSystem::layout_line(std::string_view text, Pixels font_size, std::span<const FontRun> runs) {
  LineLayout layout;
  layout.font_size = font_size;
  layout.len = text.size();

  // Exclusive: shaping may register fallback faces, and the buffer is shared.
  std::unique_lock write(state_->lock);
  for (const FontRun& run : runs) {
    const FontMetrics& m = state_->font(run.font_id).face->metrics();
    float scale = font_size.value / static_cast<float>(m.units_per_em);
    layout.ascent = max_of(layout.ascent, px(m.ascent * scale));
    layout.descent = max_of(layout.descent, px(-m.descent * scale));
  }

  LineShaper shaper(*state_, text, font_size, layout);
  size_t offset = 0;
  for (const FontRun& run : runs) {
    size_t end = std::min(text.size(), offset + run.len);
    if (offset < end) shaper.shape_run(offset, end, run.font_id);
    offset = end;
  }
  layout.width = shaper.width();
  return layout;
}

}  // namespace duve
