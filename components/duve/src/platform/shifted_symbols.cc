#include "platform/shifted_symbols.h"

#include <array>
#include <utility>

namespace duve::shifted_symbols {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kTable{{
    {"`", "~"}, {"1", "!"},  {"2", "@"}, {"3", "#"},  {"4", "$"}, {"5", "%"}, {"6", "^"},
    {"7", "&"}, {"8", "*"},  {"9", "("}, {"0", ")"},  {"-", "_"}, {"=", "+"}, {"[", "{"},
    {"]", "}"}, {"\\", "|"}, {";", ":"}, {"'", "\""}, {",", "<"}, {".", ">"}, {"/", "?"},
}};

// Indexed by byte, so that the lookups in key matching cost one load.
struct Lookup {
  std::array<int8_t, 128> shifted_at{};
  std::array<int8_t, 128> base_at{};

  constexpr Lookup() {
    shifted_at.fill(-1);
    base_at.fill(-1);
    for (size_t i = 0; i < kTable.size(); ++i) {
      shifted_at[static_cast<unsigned char>(kTable[i].first[0])] = static_cast<int8_t>(i);
      base_at[static_cast<unsigned char>(kTable[i].second[0])] = static_cast<int8_t>(i);
    }
  }
};

constexpr Lookup kLookup;

int index_in(const std::array<int8_t, 128>& at, std::string_view key) {
  if (key.size() != 1) return -1;
  auto byte = static_cast<unsigned char>(key[0]);
  return byte < 128 ? at[byte] : -1;
}

}  // namespace

std::optional<std::string_view> shifted(std::string_view base) {
  int i = index_in(kLookup.shifted_at, base);
  if (i < 0) return std::nullopt;
  return kTable[static_cast<size_t>(i)].second;
}

std::optional<std::string_view> base(std::string_view shifted) {
  int i = index_in(kLookup.base_at, shifted);
  if (i < 0) return std::nullopt;
  return kTable[static_cast<size_t>(i)].first;
}

}  // namespace duve::shifted_symbols
