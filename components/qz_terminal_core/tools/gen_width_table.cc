// Writes the character-width table of the emulator as C++ source. It runs at
// build time and asks the C library (in its built-in UTF-8 locale) for the
// width of every code point, so the table follows the Unicode version the
// system ships without copying any data into the repository.

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

struct Range {
  unsigned first;
  unsigned last;
};

void print_ranges(FILE* out, const char* name, const std::vector<Range>& ranges) {
  std::fprintf(out, "inline constexpr WidthRange %s[] = {\n", name);
  for (const auto& r : ranges) std::fprintf(out, "    {0x%X, 0x%X},\n", r.first, r.last);
  std::fprintf(out, "};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) {
    std::fprintf(stderr, "gen_width_table: no C.UTF-8 locale\n");
    return 1;
  }
  uselocale(utf8);
  std::vector<Range> zero;
  std::vector<Range> wide;
  // Two bits per character of the Basic Multilingual Plane.
  std::vector<unsigned> bmp(0x10000 / 4, 0);
  for (unsigned cp = 0; cp < 0x10000; ++cp) {
    int w = 1;
    if (cp >= 0xA0 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
      int c = wcwidth(static_cast<wchar_t>(cp));
      w = c == 0 ? 0 : c == 2 ? 2 : 1;
    }
    bmp[cp / 4] |= static_cast<unsigned>(w) << ((cp % 4) * 2);
  }
  auto add = [](std::vector<Range>& v, unsigned cp) {
    if (!v.empty() && v.back().last + 1 == cp) {
      v.back().last = cp;
    } else {
      v.push_back({cp, cp});
    }
  };
  for (unsigned cp = 0xA0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    int w = wcwidth(static_cast<wchar_t>(cp));
    if (w == 0) add(zero, cp);
    if (w == 2) add(wide, cp);
  }
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "// Generated at build time by gen_width_table; do not edit.\n#pragma once\n\n");
  print_ranges(out, "kZeroWidthRanges", zero);
  print_ranges(out, "kWideRanges", wide);
  std::fprintf(out, "inline constexpr uint8_t kBmpWidthBytes[] = {");
  for (size_t i = 0; i < bmp.size(); ++i) std::fprintf(out, "%s%u,", i % 32 == 0 ? "\n    " : "", bmp[i]);
  std::fprintf(out, "\n};\n");
  std::fclose(out);
  return 0;
}
