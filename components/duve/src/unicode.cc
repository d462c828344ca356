#include "unicode.h"

#include <locale.h>
#include <wctype.h>

#include "util/log.h"
#include "util/utf8.h"

namespace duve::unicode {
namespace {

// The locale-independent UTF-8 tables; the process locale may be anything.
locale_t utf8_ctype() {
  static const locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (l == static_cast<locale_t>(0)) QZ_WARN("no C.UTF-8 locale: only ASCII letters and digits are classified");
    return l;
  }();
  return locale;
}

}  // namespace

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  locale_t locale = utf8_ctype();
  return locale != static_cast<locale_t>(0) && iswalnum_l(static_cast<wint_t>(c), locale);
}

std::string to_upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  locale_t locale = utf8_ctype();
  while (!text.empty()) {
    auto [c, length] = util::utf8::decode(text);
    text.remove_prefix(length);
    if (c < 0x80) {
      out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c));
    } else {
      util::utf8::append(out, locale ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale)) : c);
    }
  }
  return out;
}

}  // namespace duve::unicode
