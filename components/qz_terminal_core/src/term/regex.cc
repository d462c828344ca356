#define PCRE2_CODE_UNIT_WIDTH 8
#include "qz_terminal_core/term/regex.h"

#include <pcre2.h>

namespace qz_terminal_core::term {

struct Regex::Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

util::Result<Regex> Regex::compile(std::string_view pattern, RegexOptions options) {
  uint32_t flags = PCRE2_UTF | PCRE2_UCP;
  if (options.case_insensitive) flags |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error,
                                   &offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof(message));
    return util::fail("invalid pattern at offset {}: {}", offset, reinterpret_cast<const char*>(message));
  }
  // The JIT is an optimisation; interpreting works where it is unavailable.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  auto shared = std::make_shared<Code>();
  shared->code = code;
  Regex regex;
  regex.code_ = std::move(shared);
  regex.pattern_ = std::string(pattern);
  return regex;
}

std::optional<RegexMatch> Regex::find(std::string_view text, size_t offset) const {
  if (offset > text.size()) return std::nullopt;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_->code, nullptr);
  if (data == nullptr) return std::nullopt;
  int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), offset, 0, data,
                       nullptr);
  std::optional<RegexMatch> result;
  if (rc > 0) {
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    uint32_t pairs = pcre2_get_ovector_count(data);
    RegexMatch m;
    m.start = ovector[0];
    m.end = ovector[1];
    m.groups.resize(pairs);
    for (uint32_t i = 0; i < pairs && i < static_cast<uint32_t>(rc); ++i) {
      if (ovector[2 * i] != PCRE2_UNSET) m.groups[i] = std::make_pair(ovector[2 * i], ovector[2 * i + 1]);
    }
    result = std::move(m);
  }
  pcre2_match_data_free(data);
  return result;
}

std::optional<size_t> Regex::group_index(std::string_view name) const {
  std::string n(name);
  int index = pcre2_substring_number_from_name(code_->code, reinterpret_cast<PCRE2_SPTR>(n.c_str()));
  if (index < 0) return std::nullopt;
  return static_cast<size_t>(index);
}

}  // namespace qz_terminal_core::term
