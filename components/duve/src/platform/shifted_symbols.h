#pragma once
// The US layout's shifted symbols, in both directions.

#include <optional>
#include <string_view>

namespace duve::shifted_symbols {

// "1" → "!".
std::optional<std::string_view> shifted(std::string_view base);
// "!" → "1".
std::optional<std::string_view> base(std::string_view shifted);

}  // namespace duve::shifted_symbols
