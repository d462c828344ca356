#include "path/dash.h"

#include <algorithm>

namespace duve::path {
namespace {

// One segment with its place along the whole path and, for curves, a table
// from arc length to curve parameter.
struct Measured {
  const Segment* segment;
  size_t sub_path;
  double start;
  double length;
  std::vector<double> ts;       // parameters, 0 .. 1
  std::vector<double> lengths;  // arc length from the segment start at ts[i]
};

Measured measure(const Segment& segment, size_t sub_path, double start) {
  Measured m{&segment, sub_path, start, 0.0, {}, {}};
  if (segment.kind == SegmentKind::Line) {
    m.length = (segment.to() - segment.from()).length();
    return m;
  }
  size_t steps = segment.flattening_steps(kMeasureTolerance);
  m.ts.reserve(steps + 1);
  m.lengths.reserve(steps + 1);
  Vec previous = segment.from();
  m.ts.push_back(0.0);
  m.lengths.push_back(0.0);
  for (size_t i = 1; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps;
    Vec point = i == steps ? segment.to() : segment.at(t);
    m.length += (point - previous).length();
    previous = point;
    m.ts.push_back(t);
    m.lengths.push_back(m.length);
  }
  return m;
}

// The curve parameter at arc length `s` from the segment's start.
double parameter_at(const Measured& m, double s) {
  if (m.length <= 0.0) return 0.0;
  if (m.ts.empty()) return std::clamp(s / m.length, 0.0, 1.0);
  auto it = std::upper_bound(m.lengths.begin(), m.lengths.end(), s);
  if (it == m.lengths.begin()) return 0.0;
  if (it == m.lengths.end()) return 1.0;
  size_t i = static_cast<size_t>(it - m.lengths.begin());
  double span = m.lengths[i] - m.lengths[i - 1];
  double f = span > 0.0 ? (s - m.lengths[i - 1]) / span : 0.0;
  return m.ts[i - 1] + f * (m.ts[i] - m.ts[i - 1]);
}

void append_stretch(const std::vector<Measured>& measured, double from, double to, std::vector<SubPath>& out) {
  auto first = std::partition_point(measured.begin(), measured.end(),
                                    [&](const Measured& m) { return m.start + m.length <= from; });
  size_t current_sub_path = static_cast<size_t>(-1);
  for (auto it = first; it != measured.end() && it->start < to; ++it) {
    if (it->length <= 0.0) continue;
    double t0 = parameter_at(*it, std::max(from, it->start) - it->start);
    double t1 = parameter_at(*it, std::min(to, it->start + it->length) - it->start);
    if (!(t0 < t1)) continue;
    Segment piece = it->segment->sub(t0, t1);
    if (it->sub_path != current_sub_path) {
      out.push_back(SubPath{piece.from(), {}, false});
      current_sub_path = it->sub_path;
    }
    out.back().segments.push_back(piece);
  }
}

}  // namespace

bool is_usable_dash_pattern(std::span<const double> pattern) {
  return std::any_of(pattern.begin(), pattern.end(), [](double d) { return d > 0.0; });
}

bool dash(const std::vector<SubPath>& path, std::span<const double> pattern, size_t max_dashes,
          std::vector<SubPath>& out) {
  std::vector<Measured> measured;
  double total = 0.0;
  for (size_t s = 0; s < path.size(); ++s) {
    for (const Segment& segment : path[s].segments) {
      measured.push_back(measure(segment, s, total));
      total += measured.back().length;
    }
  }
  if (!(total > 0.0)) return true;

  size_t dashes = 0;
  double position = 0.0;
  for (size_t i = 0;; ++i) {
    double length = std::max(pattern[i % pattern.size()], 0.0);
    double next = std::min(position + length, total);
    if (i % 2 == 0 && position < next) {
      if (++dashes > max_dashes) return false;
      append_stretch(measured, position, next, out);
    }
    // A length too small to move the position on would never end the loop.
    if (length > 0.0 && next <= position) break;
    position = next;
    if (next >= total) break;
  }
  return true;
}

}  // namespace duve::path
