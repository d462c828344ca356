#pragma once
// Numbers as the settings file writes them: the shortest decimal text that
// reads back to the same value, ".0" kept on whole values, and an exponent
// with its sign outside the plain range (1e+20, 1.5e-7).

#include <string>

namespace qz_settings::file_format {

// Plain for decimal exponents -6 to 12.
std::string format_f32(float value);
// Plain for decimal exponents -5 to 15.
std::string format_f64(double value);

}  // namespace qz_settings::file_format
