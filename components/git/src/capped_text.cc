#include "capped_text.h"

#include <algorithm>
#include <array>

#include "util/utf8.h"

namespace qz_git {
namespace {

constexpr size_t kMaxBytes = 10 * 1024 * 1024;
constexpr size_t kSniff = 1024;
constexpr size_t kMaxLine = 128 * 1024;

bool has_binary_signature(std::string_view head) {
  constexpr std::array<std::string_view, 12> signatures = {
      "\x89PNG\r\n\x1a\n", "\xff\xd8\xff", "GIF87a", "GIF89a", "%PDF-", "PK\x03\x04",
      "\x7f" "ELF",       "\x1f\x8b",     "BM",     "RIFF",   "\xca\xfe\xba\xbe", "\xcf\xfa\xed\xfe"};
  for (auto sig : signatures) {
    if (head.starts_with(sig)) return sig != "BM" || head.size() > 2;
  }
  return false;
}

bool textual(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || (c >= 32 && c <= 126) || (c >= 0x80 && c <= 0xBF) ||
         (c >= 0xC2 && c <= 0xF4);
}

}  // namespace

std::optional<std::string> bytes_to_capped_text(std::string_view bytes) {
  if (bytes.size() > kMaxBytes) return std::nullopt;
  std::string_view head = bytes.substr(0, std::min(bytes.size(), kSniff));
  if (has_binary_signature(head) || head.find('\0') != std::string_view::npos) return std::nullopt;
  if (bytes.size() > 1) {
    size_t odd = std::count_if(head.begin(), head.end(), [](char c) { return !textual(static_cast<unsigned char>(c)); });
    if (odd * 10 > head.size()) return std::nullopt;
  }
  for (size_t start = 0; start <= bytes.size();) {
    size_t nl = bytes.find('\n', start);
    size_t end = nl == std::string_view::npos ? bytes.size() : nl;
    if (end - start > kMaxLine) return std::nullopt;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  if (!util::utf8::is_valid(bytes)) return std::nullopt;
  return std::string(bytes);
}

}  // namespace qz_git
