#pragma once
// Cutting a path into dashes before it is stroked.

#include <span>
#include <vector>

#include "path/segment.h"

namespace duve::path {

// Arc lengths are measured with curves flattened to within this distance.
inline constexpr double kMeasureTolerance = 0.01;

// A pattern counts only when some length is positive; negative lengths count
// as zero.
bool is_usable_dash_pattern(std::span<const double> pattern);

// The stretches of `path` that a usable `pattern` draws (drawn and gap
// lengths alternating, starting with drawn, repeated along the whole path),
// each as an open sub-path that follows the original segments. Returns false
// when more than `max_dashes` stretches would be drawn.
bool dash(const std::vector<SubPath>& path, std::span<const double> pattern, size_t max_dashes,
          std::vector<SubPath>& out);

}  // namespace duve::path
