// Shaping 10,000 lines of mixed text (code-like ASCII, CJK, emoji with
// modifiers) through the window text system: cold (every line shaped by the
// Linux text system, fallback faces already found) and from the line layout
// cache frame after frame. The anchor shapes the very same segments with the
// very same faces through HarfBuzz directly; cold shaping should stay within
// 1.3 times of it.

#include <benchmark/benchmark.h>
#include <hb.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "duve/platform/linux/text_system.h"
#include "duve/text_system/text_system.h"
#include "duve/text_system/window_text_system.h"
#include "ratio.h"
#include "util/utf8.h"

namespace {

using namespace duve;

constexpr int kLines = 10'000;
constexpr Pixels kFontSize = px(14);

std::vector<SharedString> make_lines() {
  static const char* kWords[] = {"let",    "mut",   "value", "=",      "self.items", "iter()", "map(|x|", "x",
                                 "+",      "1)",    "//",    "TODO:",  "fn",         "render", "&mut",    "Window",
                                 "return", "None;", "if",    "else",   "{",          "}",      "0x1F",    "->"};
  static const char32_t kEmoji[][3] = {{0x1F600, 0, 0},       {0x1F44D, 0x1F3FD, 0}, {0x2764, 0xFE0F, 0},
                                       {0x1F680, 0, 0},       {0x1F389, 0, 0},       {0x1F1EB, 0x1F1F7, 0},
                                       {0x1F914, 0, 0},       {0x2705, 0, 0}};
  uint32_t seed = 7;
  auto next = [&] { return (seed = seed * 1664525 + 1013904223) >> 8; };
  std::vector<SharedString> lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    std::string line;
    int words = 6 + static_cast<int>(next() % 10);
    for (int w = 0; w < words; ++w) {
      if (!line.empty()) line += ' ';
      uint32_t kind = next() % 10;
      if (kind < 7) {
        line += kWords[next() % std::size(kWords)];
      } else if (kind < 9) {
        int chars = 1 + static_cast<int>(next() % 4);
        for (int c = 0; c < chars; ++c) util::utf8::append(line, 0x4E00 + next() % 2000);
      } else {
        for (char32_t c : kEmoji[next() % std::size(kEmoji)]) {
          if (c) util::utf8::append(line, c);
        }
      }
    }
    lines.emplace_back(std::move(line));
  }
  return lines;
}

struct Fixture {
  Fixture() {
    platform = std::make_shared<LinuxTextSystem>();
    text_system = std::make_shared<TextSystem>(platform, std::vector<Font>{font("DejaVu Sans")});
    lines = make_lines();
    // Finds every fallback face once, so that "cold" measures shaping alone.
    WindowTextSystem warm(text_system);
    for (const auto& line : lines) warm.shape_line(line, kFontSize, runs_for(line), std::nullopt);
  }

  std::vector<TextRun> runs_for(const SharedString& line) const {
    return {TextRun{.len = line.size(), .font = font("Inter"), .color = black()}};
  }

  std::shared_ptr<LinuxTextSystem> platform;
  std::shared_ptr<TextSystem> text_system;
  std::vector<SharedString> lines;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ShapeCold(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<std::vector<TextRun>> runs;
  for (const auto& line : f.lines) runs.push_back(f.runs_for(line));
  for (auto _ : state) {
    auto window_text = std::make_unique<WindowTextSystem>(f.text_system);
    for (size_t i = 0; i < f.lines.size(); ++i) {
      benchmark::DoNotOptimize(window_text->shape_line(f.lines[i], kFontSize, runs[i], std::nullopt));
    }
    state.PauseTiming();
    window_text.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ShapeCold)->Unit(benchmark::kMillisecond);

void BM_ShapeFromCache(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<std::vector<TextRun>> runs;
  for (const auto& line : f.lines) runs.push_back(f.runs_for(line));
  WindowTextSystem window_text(f.text_system);
  for (size_t i = 0; i < f.lines.size(); ++i) window_text.shape_line(f.lines[i], kFontSize, runs[i], std::nullopt);
  window_text.finish_frame();
  // One frame per iteration: every line comes forward from the frame before.
  for (auto _ : state) {
    for (size_t i = 0; i < f.lines.size(); ++i) {
      benchmark::DoNotOptimize(window_text.shape_line(f.lines[i], kFontSize, runs[i], std::nullopt));
    }
    window_text.finish_frame();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ShapeFromCache)->Unit(benchmark::kMillisecond);

// The same text, cut into the same (face, byte range) segments the text
// system chose, shaped straight through HarfBuzz into a plain glyph list.
struct Segment {
  hb_font_t* font;
  size_t line;
  size_t start;
  size_t end;
};

struct RawGlyph {
  uint32_t id;
  uint32_t cluster;
  float x;
  float y;
};

void BM_RawHarfBuzz(benchmark::State& state) {
  Fixture& f = fixture();
  static const std::map<std::string, const char*> kFiles = {
      {"Inter", "/usr/share/fonts/opentype/inter/Inter-Regular.otf"},
      {"Droid Sans Fallback", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"},
      {"Noto Color Emoji", "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"},
  };
  std::map<size_t, hb_font_t*> fonts;
  std::vector<Segment> segments;
  WindowTextSystem window_text(f.text_system);
  for (size_t i = 0; i < f.lines.size(); ++i) {
    auto layout = window_text.layout_line(f.lines[i], kFontSize, f.runs_for(f.lines[i]), std::nullopt);
    for (size_t r = 0; r < layout->runs.size(); ++r) {
      const ShapedRun& run = layout->runs[r];
      if (!fonts.contains(run.font_id.value)) {
        auto family = f.platform->describe(run.font_id).family;
        auto file = kFiles.find(family);
        if (file == kFiles.end()) {
          state.SkipWithError(("no file for " + family).c_str());
          return;
        }
        hb_blob_t* blob = hb_blob_create_from_file(file->second);
        hb_face_t* face = hb_face_create(blob, 0);
        fonts[run.font_id.value] = hb_font_create(face);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
      }
      size_t end = r + 1 < layout->runs.size() ? layout->runs[r + 1].glyphs.front().index : f.lines[i].size();
      segments.push_back({fonts[run.font_id.value], i, run.glyphs.front().index, end});
    }
  }

  hb_buffer_t* buffer = hb_buffer_create();
  std::vector<RawGlyph> glyphs;
  for (auto _ : state) {
    for (const Segment& s : segments) {
      const SharedString& line = f.lines[s.line];
      hb_buffer_clear_contents(buffer);
      hb_buffer_add_utf8(buffer, line.data(), static_cast<int>(line.size()), static_cast<unsigned>(s.start),
                         static_cast<int>(s.end - s.start));
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(s.font, buffer, nullptr, 0);
      unsigned count = 0;
      const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
      const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
      glyphs.clear();
      float x = 0;
      for (unsigned g = 0; g < count; ++g) {
        glyphs.push_back({infos[g].codepoint, infos[g].cluster, x + positions[g].x_offset * 0.01f,
                          positions[g].y_offset * 0.01f});
        x += positions[g].x_advance * 0.01f;
      }
      benchmark::DoNotOptimize(glyphs.data());
    }
  }
  hb_buffer_destroy(buffer);
  for (auto& [id, font] : fonts) hb_font_destroy(font);
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_RawHarfBuzz)->Unit(benchmark::kMillisecond);

QZ_BENCH_RATIO(BM_ShapeCold, BM_RawHarfBuzz, 1.3);

}  // namespace
