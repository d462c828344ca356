#include "file_format/numbers.h"

#include <charconv>
#include <cstdlib>

namespace qz_settings::file_format {
namespace {

// Lays out the shortest scientific text of a finite value ("d.ddde±x").
std::string layout(std::string_view scientific, int lowest_plain, int highest_plain) {
  std::string out;
  if (!scientific.empty() && scientific.front() == '-') {
    out += '-';
    scientific.remove_prefix(1);
  }
  size_t e_at = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e_at)) {
    if (c != '.') digits += c;
  }
  int exponent = std::atoi(std::string(scientific.substr(e_at + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  if (exponent >= lowest_plain && exponent <= highest_plain) {
    if (exponent >= 0) {
      size_t int_len = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out += digits.substr(0, int_len);
        out += '.';
        out += digits.substr(int_len);
      }
    } else {
      out += "0.";
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    }
    return out;
  }
  out += digits.front();
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += exponent < 0 ? "e-" : "e+";
  out += std::to_string(std::abs(exponent));
  return out;
}

template <class F>
std::string shortest(F value, int lowest_plain, int highest_plain) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return layout(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)), lowest_plain, highest_plain);
}

}  // namespace

std::string format_f32(float value) { return shortest(value, -6, 12); }
std::string format_f64(double value) { return shortest(value, -5, 15); }

}  // namespace qz_settings::file_format
