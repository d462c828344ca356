#pragma once
// Whether a blob is text the views can show: at most 10 MiB, no binary
// signature or NUL byte near the start, mostly printable, no line over
// 128 KiB, valid UTF-8. (The file view owns the same rule; this copy lets
// the git layer decide without depending on it.)

#include <optional>
#include <string>
#include <string_view>

namespace qz_git {

std::optional<std::string> bytes_to_capped_text(std::string_view bytes);

}  // namespace qz_git
