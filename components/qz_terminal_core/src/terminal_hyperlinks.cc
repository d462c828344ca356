#include "qz_terminal_core/terminal_hyperlinks.h"

#include <cctype>
#include <charconv>

#include "qz_terminal_core/term/line_text.h"
#include "util/log.h"
#include "util/utf8.h"

namespace qz_terminal_core {

using term::Point;

namespace {

constexpr std::string_view kUrlPattern =
    R"re((?i)\b(?:(?:https?|ftp|file|git|ssh|gemini|gopher)://|(?:ipfs|ipns|magnet|mailto|news):|www\.)[^\s<>"'`]+)re";

constexpr std::string_view kPathPatterns[] = {
    R"re((?x)(?P<link>File\s+"(?P<path>[^"]+)",\s+line\s+(?P<line>\d+)))re",
    R"re((?x)
    (?P<link>
        (?P<path>(?:~?\.?[\w.-]*[/\\][\w./\\+\-@]+|\w[\w./\\+\-@]*\.\w+|\.\w[\w.-]*))
        :?
        \(
            (?P<line>\d+)
            [,:]
            (?P<col>\d+)
        \)
    )
)re",
    R"re((?x)
    (?P<link>
        (?P<path>(?:~?\.?[\w.-]*[/\\][\w./\\+\-@]+|\w[\w./\\+\-@]*\.\w+|\.\w[\w.-]*))
        :?
        \(
            (?P<line>\d+)
        \)
    )
)re",
    R"re((?xi)
    (?P<path>(?:~?\.?[\w.-]*[/\\][\w./\\+\-@]+|\w[\w./\\+\-@]*\.\w+|\.\w[\w.-]*))
    (?:
        (?:
            :{1,2} (?P<line>\d+)
            (?: : (?P<col>\d+) )?
        )
        |
        (?: \#L (?P<line2>\d+) (?: C (?P<col2>\d+) )? )
    )?
)re",
};

// Rows looked at on each side of the pointer: detection runs under the
// emulator lock, and one printed line can be arbitrarily long.
constexpr int32_t kMaxLinkRows = 64;

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_trailing_chars(std::string_view text, std::string_view set) {
  while (!text.empty() && set.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  return text;
}

std::optional<std::string_view> group(const term::Regex& re, const term::RegexMatch& m, std::string_view text,
                                      std::string_view name) {
  auto index = re.group_index(name);
  if (!index || *index >= m.groups.size() || !m.groups[*index]) return std::nullopt;
  auto [s, e] = *m.groups[*index];
  return text.substr(s, e - s);
}

std::optional<uint32_t> first_number(const term::Regex& re, const term::RegexMatch& m, std::string_view text,
                                     std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    if (auto g = group(re, m, text, name)) {
      if (auto n = capture_u32(*g)) return n;
    }
  }
  return std::nullopt;
}

bool row_is_wrapped(const term::Grid& grid, int32_t line) { return grid.row(line).wrapped(); }

// Text of one row with trailing white space removed, with positions.
term::LineText trimmed_row(const term::Grid& grid, int32_t line) {
  term::LineText t = term::collect_line_range(grid, line, line, false);
  size_t keep = t.text.size();
  while (keep > 0 && is_ascii_space(t.text[keep - 1])) --keep;
  t.text.resize(keep);
  t.positions.resize(keep);
  return t;
}

bool hard_url_continues_between(const term::Term& term, const term::Regex& url, int32_t upper, int32_t lower) {
  const term::Grid& grid = term.grid();
  if (row_is_wrapped(grid, upper)) return false;
  const term::Row& row = grid.row(upper);
  int64_t last_non_space = -1;
  for (size_t c = 0; c < row.size(); ++c) {
    if (row[c].c != U' ' || row[c].has_flag(term::flags::kWideCharSpacer)) last_non_space = static_cast<int64_t>(c);
  }
  if (last_non_space < static_cast<int64_t>(row.size()) - 2) return false;
  term::LineText upper_text = trimmed_row(grid, upper);
  std::optional<term::RegexMatch> ending;
  size_t offset = 0;
  while (auto m = url.find(upper_text.text, offset)) {
    if (m->end == upper_text.text.size()) ending = m;
    offset = m->end > m->start ? m->end : m->end + 1;
    if (offset > upper_text.text.size()) break;
  }
  if (!ending) return false;
  std::string lower_text = term::collect_line_range(grid, lower, lower, false).text;
  std::string_view token = first_url_continuation_token(lower_text);
  if (token.empty()) return false;
  std::string_view url_text = std::string_view(upper_text.text).substr(ending->start, ending->end - ending->start);
  return url_continuation_token_looks_urlish(token, url_text);
}

std::optional<HyperlinkMatch> osc8_link(const term::Term& term, const term::LineText& text, size_t index) {
  const term::Grid& grid = term.grid();
  auto link_at = [&](size_t i) -> std::shared_ptr<const term::Hyperlink> {
    const term::Row& row = grid.row(text.positions[i].line);
    const term::CellExtra* extra = row.extra(row[text.positions[i].column]);
    return extra ? extra->hyperlink : nullptr;
  };
  auto link = link_at(index);
  if (!link) return std::nullopt;
  size_t lo = index;
  size_t hi = index;
  auto same = [&](size_t i) {
    auto other = link_at(i);
    return other && *other == *link;
  };
  while (lo > 0 && same(lo - 1)) --lo;
  while (hi + 1 < text.positions.size() && same(hi + 1)) ++hi;
  HyperlinkMatch m;
  m.start = text.positions[lo];
  m.end = text.positions[hi];
  if (auto file = file_uri_target(link->uri)) {
    m.kind = HyperlinkMatch::Kind::Path;
    m.text = file->path;
    m.line = file->line;
    m.column = file->column;
  } else {
    m.kind = HyperlinkMatch::Kind::Url;
    m.text = link->uri;
  }
  return m;
}

std::optional<HyperlinkMatch> url_link(const term::Term& term, const term::Regex& url, int32_t first, int32_t last,
                                       Point point) {
  const term::Grid& grid = term.grid();
  const int32_t lowest = first - kMaxLinkRows;
  const int32_t highest = last + kMaxLinkRows;
  while (first > grid.topmost_line() && first > lowest && hard_url_continues_between(term, url, first - 1, first)) {
    first = term.line_search_left(first - 1, first - 1 - lowest);
  }
  while (last < grid.bottommost_line() && last < highest && hard_url_continues_between(term, url, last, last + 1)) {
    last = term.line_search_right(last + 1, highest - last - 1);
  }
  term::LineText text = term::collect_line_range(grid, first, last, true);
  size_t index = text.byte_index_of(point);
  if (index == std::string::npos) return std::nullopt;
  size_t offset = 0;
  while (offset <= text.text.size()) {
    auto m = url.find(text.text, offset);
    if (!m) return std::nullopt;
    if (m->start <= index && index < m->end) {
      std::string_view found = std::string_view(text.text).substr(m->start, m->end - m->start);
      found = trim_unbalanced_brackets(found);
      found = trim_trailing_chars(found, "!,.:;?");
      if (found.empty() || m->start + found.size() <= index) return std::nullopt;
      HyperlinkMatch result;
      result.start = text.positions[m->start];
      result.end = text.positions[m->start + found.size() - 1];
      if (auto file = file_uri_target(found)) {
        result.kind = HyperlinkMatch::Kind::Path;
        result.text = file->path;
        result.line = file->line;
        result.column = file->column;
      } else {
        result.kind = HyperlinkMatch::Kind::Url;
        result.text = std::string(found);
      }
      return result;
    }
    offset = m->end > m->start ? m->end : m->end + 1;
  }
  return std::nullopt;
}

std::optional<HyperlinkMatch> path_link(const RegexSearches& searches, const term::LineText& text, size_t index) {
  if (searches.budget().count() == 0) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + searches.budget();
  for (const auto& re : searches.path_patterns()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      QZ_WARN("terminal path-hyperlink search exceeded {}ms budget; skipping remaining regexes",
              searches.budget().count());
      return std::nullopt;
    }
    size_t offset = 0;
    while (offset <= text.text.size()) {
      auto m = re.find(text.text, offset);
      if (!m) break;
      size_t next = m->end > m->start ? m->end : m->end + 1;
      auto link_index = re.group_index("link");
      std::pair<size_t, size_t> span{m->start, m->end};
      if (link_index && *link_index < m->groups.size() && m->groups[*link_index]) span = *m->groups[*link_index];
      if (span.first <= index && index < span.second) {
        std::string_view whole = std::string_view(text.text).substr(m->start, m->end - m->start);
        auto path_group = group(re, *m, text.text, "path");
        std::string_view raw_path = path_group.value_or(whole);
        std::string_view path = trim_trailing_chars(raw_path, "!,.;?");
        if (path.empty()) {
          offset = next;
          continue;
        }
        size_t path_start = path_group ? static_cast<size_t>(path_group->data() - text.text.data()) : m->start;
        size_t span_last = span.second - 1;
        if (span.second == path_start + raw_path.size()) span_last = path_start + path.size() - 1;
        HyperlinkMatch result;
        result.kind = HyperlinkMatch::Kind::Path;
        result.text = std::string(path);
        result.line = first_number(re, *m, text.text, {"line", "line2"});
        result.column = first_number(re, *m, text.text, {"col", "column", "col2", "column2"});
        result.start = text.positions[span.first];
        result.end = text.positions[span_last];
        return result;
      }
      offset = next;
    }
  }
  return std::nullopt;
}

}  // namespace

RegexSearches::RegexSearches(const std::vector<std::string>& extra, uint64_t budget_ms)
    : budget_(std::chrono::milliseconds(budget_ms)) {
  if (budget_ms > 0) {
    for (const auto& pattern : extra) {
      if (auto re = term::Regex::compile(pattern)) paths_.push_back(std::move(*re));
    }
    for (auto pattern : kPathPatterns) {
      if (auto re = term::Regex::compile(pattern)) paths_.push_back(std::move(*re));
    }
  }
  if (auto re = term::Regex::compile(kUrlPattern)) url_ = std::move(*re);
}

std::optional<uint32_t> capture_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view trim_unbalanced_brackets(std::string_view text) {
  std::string stack;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '(' || c == '[' || c == '{' || c == '<') {
      stack.push_back(c);
    } else if (c == ')' || c == ']' || c == '}' || c == '>') {
      char open = c == ')' ? '(' : c == ']' ? '[' : c == '}' ? '{' : '<';
      if (stack.empty() || stack.back() != open) return text.substr(0, i);
      stack.pop_back();
    }
  }
  return text;
}

std::string_view first_url_continuation_token(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    auto d = util::utf8::decode(text.substr(start));
    if (!util::utf8::is_whitespace(d.scalar)) break;
    start += d.length;
  }
  size_t end = start;
  while (end < text.size()) {
    auto d = util::utf8::decode(text.substr(end));
    if (util::utf8::is_whitespace(d.scalar) || d.scalar == U'"' || d.scalar == U'\'' || d.scalar == U'<' ||
        d.scalar == U'>' || d.scalar == U'`') {
      break;
    }
    end += d.length;
  }
  return text.substr(start, end - start);
}

bool url_continuation_token_looks_urlish(std::string_view token, std::string_view url) {
  if (token.find_first_of("#%&+-./:=?_~") != std::string_view::npos) return true;
  if (!url.empty() && std::string_view("#&+-./:=?_~").find(url.back()) != std::string_view::npos && !token.empty() &&
      std::isalnum(static_cast<unsigned char>(token[0])) && static_cast<unsigned char>(token[0]) < 0x80) {
    return true;
  }
  return token.size() > 15 && token.find_first_of("0123456789") != std::string_view::npos;
}

std::optional<FileTarget> file_uri_target(std::string_view text) {
  constexpr std::string_view kScheme = "file://";
  if (text.size() < kScheme.size()) return std::nullopt;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != kScheme[i]) return std::nullopt;
  }
  std::string_view rest = text.substr(kScheme.size());
  size_t slash = rest.find('/');
  std::string_view host = rest.substr(0, slash);
  if (!host.empty()) {
    std::string lower(host);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != "localhost") return std::nullopt;
  }
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view path = rest.substr(slash);
  FileTarget target;
  size_t last_colon = path.rfind(':');
  if (last_colon != std::string_view::npos) {
    std::string_view tail = path.substr(last_colon + 1);
    bool digits = !tail.empty() && tail.find_first_not_of("0123456789") == std::string_view::npos;
    if (auto n = digits ? capture_u32(tail) : std::nullopt) {
      target.line = n;
      path = path.substr(0, last_colon);
      size_t earlier = path.rfind(':');
      if (earlier != std::string_view::npos) {
        std::string_view mid = path.substr(earlier + 1);
        bool mid_digits = !mid.empty() && mid.find_first_not_of("0123456789") == std::string_view::npos;
        if (auto l = mid_digits ? capture_u32(mid) : std::nullopt) {
          target.column = target.line;
          target.line = l;
          path = path.substr(0, earlier);
        }
      }
    }
  }
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded += path[i];
      continue;
    }
    if (i + 2 >= path.size() || !std::isxdigit(static_cast<unsigned char>(path[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
      return std::nullopt;
    }
    decoded += static_cast<char>(std::stoi(std::string(path.substr(i + 1, 2)), nullptr, 16));
    i += 2;
  }
  if (!util::utf8::is_valid(decoded)) return std::nullopt;
  target.path = std::move(decoded);
  return target;
}

std::optional<HyperlinkMatch> find_from_grid_point(const term::Term& term, Point point,
                                                   const RegexSearches& searches) {
  const term::Grid& grid = term.grid();
  if (grid.columns() == 0 || grid.screen_lines() == 0) return std::nullopt;
  if (point.column >= grid.columns() || point.line >= grid.screen_lines() || point.line < grid.topmost_line()) {
    return std::nullopt;
  }
  const term::Cell& cell = grid.cell(point);
  if (point.column > 0 && cell.has_flag(term::flags::kWideCharSpacer)) {
    --point.column;
  } else if (cell.has_flag(term::flags::kLeadingWideCharSpacer) && point.line < grid.bottommost_line()) {
    point = {point.line + 1, 0};
  }
  int32_t first = term.line_search_left(point.line, kMaxLinkRows);
  int32_t last = term.line_search_right(point.line, kMaxLinkRows);
  term::LineText text = term::collect_line_range(grid, first, last, false);
  size_t index = text.byte_index_of(point);
  if (index == std::string::npos) return std::nullopt;
  if (auto link = osc8_link(term, text, index)) return link;
  if (searches.url()) {
    if (auto link = url_link(term, *searches.url(), first, last, point)) return link;
  }
  return path_link(searches, text, index);
}

bool may_open(const NavigationTarget& target, const std::optional<std::filesystem::path>& workspace_root) {
  if (target.kind == NavigationTarget::Kind::Url) {
    std::string lower = target.text.substr(0, 8);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("mailto:");
  }
  if (!workspace_root) return false;
  std::filesystem::path path = target.text;
  if (target.text.starts_with("~")) return false;
  if (path.is_relative()) path = target.working_directory.value_or(*workspace_root) / path;
  std::error_code ec;
  auto resolved = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  auto root = std::filesystem::weakly_canonical(*workspace_root, ec);
  if (ec) return false;
  auto rel = resolved.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace qz_terminal_core
