#include "ignore_matcher.h"

#include "util/utf8.h"

namespace qz_git {
namespace {

// Length of the bracket expression starting at pattern[0] == '[', or 0 when
// it is not closed.
size_t class_length(std::string_view p) {
  size_t i = 1;
  if (i < p.size() && (p[i] == '!' || p[i] == '^')) ++i;
  if (i < p.size() && p[i] == ']') ++i;  // a leading "]" is literal
  for (; i < p.size(); ++i) {
    if (p[i] == '\\') {
      ++i;
    } else if (p[i] == ']') {
      return i + 1;
    }
  }
  return 0;
}

bool class_matches(std::string_view cls, char32_t c) {
  size_t i = 1, end = cls.size() - 1;
  bool negate = i < end && (cls[i] == '!' || cls[i] == '^');
  if (negate) ++i;
  bool hit = false;
  bool first = true;
  while (i < end) {
    if (cls[i] == ']' && !first) break;
    first = false;
    if (cls[i] == '\\' && i + 1 < end) ++i;
    auto lo = util::utf8::decode(cls.substr(i));
    i += lo.length;
    char32_t hi = lo.scalar;
    if (i + 1 < end && cls[i] == '-' && cls[i + 1] != ']') {
      ++i;
      if (cls[i] == '\\' && i + 1 < end) ++i;
      auto h = util::utf8::decode(cls.substr(i));
      i += h.length;
      hi = h.scalar;
    }
    if (c >= lo.scalar && c <= hi) hit = true;
  }
  return hit != negate;
}

// `at_segment_start`: the text position follows a "/" (or is the start), the
// only place where "**" spans directories.
bool match_at(std::string_view p, std::string_view t, bool at_segment_start) {
  while (!p.empty()) {
    if (p.starts_with("**") && at_segment_start && (p.size() == 2 || p[2] == '/')) {
      if (p.size() == 2) return true;  // "**" at the end: everything below
      std::string_view rest = p.substr(3);
      for (size_t i = 0; i <= t.size(); ++i) {
        if ((i == 0 || t[i - 1] == '/') && match_at(rest, t.substr(i), true)) return true;
      }
      return false;
    }
    char c = p.front();
    if (c == '*') {
      while (!p.empty() && p.front() == '*') p.remove_prefix(1);
      for (size_t i = 0;; ++i) {
        if (match_at(p, t.substr(i), i == 0 ? at_segment_start : false)) return true;
        if (i >= t.size() || t[i] == '/') return false;
      }
    }
    if (t.empty()) return false;
    if (c == '?') {
      if (t.front() == '/') return false;
      t.remove_prefix(util::utf8::decode(t).length);
      p.remove_prefix(1);
      at_segment_start = false;
    } else if (c == '[') {
      size_t len = class_length(p);
      if (t.front() == '/') return false;
      auto d = util::utf8::decode(t);
      if (!class_matches(p.substr(0, len), d.scalar)) return false;
      t.remove_prefix(d.length);
      p.remove_prefix(len);
      at_segment_start = false;
    } else {
      if (c == '\\') p.remove_prefix(1);
      if (p.empty() || p.front() != t.front()) return false;
      at_segment_start = t.front() == '/';
      p.remove_prefix(1);
      t.remove_prefix(1);
    }
  }
  return t.empty();
}

util::Result<void> validate(std::string_view glob) {
  for (size_t i = 0; i < glob.size(); ++i) {
    if (glob[i] == '\\') {
      if (i + 1 >= glob.size()) return util::fail("pattern '{}' ends in a lone backslash", glob);
      ++i;
    } else if (glob[i] == '[') {
      size_t len = class_length(glob.substr(i));
      if (len == 0) return util::fail("pattern '{}' has an unclosed '['", glob);
      i += len - 1;
    }
  }
  return {};
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) { return match_at(pattern, text, true); }

util::Result<IgnoreMatcher> IgnoreMatcher::parse(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  IgnoreMatcher out;
  size_t line_no = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string line(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Trailing blanks go unless escaped by a backslash.
    while (!line.empty() && line.back() == ' ') {
      size_t backslashes = 0;
      for (size_t i = line.size() - 1; i > 0 && line[i - 1] == '\\'; --i) ++backslashes;
      if (backslashes % 2 == 1) break;
      line.pop_back();
    }
    if (line.empty() || line.front() == '#') continue;
    Pattern p;
    std::string_view body = line;
    if (body.front() == '!') {
      p.negated = true;
      body.remove_prefix(1);
    }
    if (body.ends_with('/')) {
      p.dir_only = true;
      body.remove_suffix(1);
    }
    if (body.empty()) continue;
    if (body.find('/') != std::string_view::npos) {
      p.anchored = true;
      if (body.front() == '/') body.remove_prefix(1);
    }
    if (auto ok = validate(body); !ok) {
      return util::fail(std::move(ok.error()).context(fmt::format("line {}", line_no)));
    }
    p.glob = std::string(body);
    out.patterns_.push_back(std::move(p));
  }
  return out;
}

bool IgnoreMatcher::matched(std::string_view path, bool is_dir) const {
  std::string_view base = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it) {
    if (it->dir_only && !is_dir) continue;
    if (glob_match(it->glob, it->anchored ? path : base)) return !it->negated;
  }
  return false;
}

}  // namespace qz_git
