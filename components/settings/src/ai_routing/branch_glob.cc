#include "settings/branch_glob.h"

#include "util/utf8.h"

namespace qz_settings {
namespace {

using Piece = BranchGlob::Piece;
using Alternatives = std::vector<std::vector<Piece>>;

constexpr size_t kMaxAlternatives = 4096;

std::vector<char32_t> decode_all(std::string_view text) {
  std::vector<char32_t> out;
  while (!text.empty()) {
    auto d = util::utf8::decode(text);
    out.push_back(d.scalar);
    text.remove_prefix(d.length);
  }
  return out;
}

std::string utf8_of(char32_t c) {
  std::string s;
  util::utf8::append(s, c);
  return s;
}

class Parser {
 public:
  explicit Parser(std::vector<char32_t> pattern) : p_(std::move(pattern)) {}

  util::Result<Alternatives> parse() {
    auto result = sequence(0);
    if (!result) return result;
    if (pos_ < p_.size()) return util::fail("unopened alternate group; missing '{'");
    return result;
  }

 private:
  // Reads until the end, or (inside braces) an unescaped ',' or '}'.
  util::Result<Alternatives> sequence(int depth) {
    Alternatives result{{}};
    while (pos_ < p_.size()) {
      char32_t c = p_[pos_];
      if (depth > 0 && (c == ',' || c == '}')) break;
      if (depth == 0 && c == '}') return util::fail("unopened alternate group; missing '{'");
      if (c == '{') {
        ++pos_;
        auto group = alternatives(depth + 1);
        if (!group) return group;
        QZ_TRY(product(result, *group));
        continue;
      }
      Piece piece;
      if (c == '\\') {
        if (pos_ + 1 >= p_.size()) return util::fail("dangling '\\'");
        piece.ch = p_[pos_ + 1];
        pos_ += 2;
      } else if (c == '?') {
        piece.kind = Piece::Kind::AnyChar;
        ++pos_;
      } else if (c == '*') {
        piece = star();
      } else if (c == '[') {
        auto cls = char_class();
        if (!cls) return std::unexpected(cls.error());
        piece = std::move(*cls);
      } else {
        piece.ch = c;
        ++pos_;
      }
      for (auto& alt : result) alt.push_back(piece);
    }
    return result;
  }

  // After '{': alternatives separated by ',' up to the matching '}'.
  util::Result<Alternatives> alternatives(int depth) {
    Alternatives all;
    while (true) {
      auto one = sequence(depth);
      if (!one) return one;
      for (auto& alt : *one) all.push_back(std::move(alt));
      if (all.size() > kMaxAlternatives) return util::fail("too many alternatives");
      if (pos_ >= p_.size()) return util::fail("unclosed alternate group; missing '}'");
      char32_t c = p_[pos_++];
      if (c == '}') return all;
    }
  }

  util::Result<void> product(Alternatives& result, const Alternatives& group) {
    if (result.size() * group.size() > kMaxAlternatives) return util::fail("too many alternatives");
    Alternatives out;
    out.reserve(result.size() * group.size());
    for (const auto& head : result) {
      for (const auto& tail : group) {
        auto joined = head;
        joined.insert(joined.end(), tail.begin(), tail.end());
        out.push_back(std::move(joined));
      }
    }
    result = std::move(out);
    return {};
  }

  // "**/" at the start of a component matches any number of whole
  // components, none included; any other star matches any run.
  Piece star() {
    Piece piece;
    piece.kind = Piece::Kind::Star;
    bool double_star = pos_ + 1 < p_.size() && p_[pos_ + 1] == '*';
    bool component_start = pos_ == 0 || p_[pos_ - 1] == '/' || p_[pos_ - 1] == '{' || p_[pos_ - 1] == ',';
    if (double_star) {
      pos_ += 2;
      while (pos_ < p_.size() && p_[pos_] == '*') ++pos_;
      if (component_start && pos_ < p_.size() && p_[pos_] == '/') {
        piece.kind = Piece::Kind::AnyDirs;
        ++pos_;
      }
    } else {
      ++pos_;
    }
    return piece;
  }

  util::Result<Piece> char_class() {
    Piece piece;
    piece.kind = Piece::Kind::Class;
    size_t i = pos_ + 1;
    if (i < p_.size() && (p_[i] == '!' || p_[i] == '^')) {
      piece.negated = true;
      ++i;
    }
    bool first = true;
    while (true) {
      if (i >= p_.size()) return util::fail("unclosed character class; missing ']'");
      char32_t c = p_[i];
      if (c == ']' && !first) break;
      first = false;
      if (c == '\\') {
        if (i + 1 >= p_.size()) return util::fail("dangling '\\'");
        c = p_[++i];
      }
      char32_t hi = c;
      if (i + 2 < p_.size() && p_[i + 1] == '-' && p_[i + 2] != ']') {
        hi = p_[i + 2];
        i += 2;
        if (hi == '\\') {
          if (i + 1 >= p_.size()) return util::fail("dangling '\\'");
          hi = p_[++i];
        }
        if (hi < c) return util::fail("invalid range; '{}' > '{}'", utf8_of(c), utf8_of(hi));
      }
      piece.ranges.emplace_back(c, hi);
      ++i;
    }
    pos_ = i + 1;
    return piece;
  }

  std::vector<char32_t> p_;
  size_t pos_ = 0;
};

bool in_class(const Piece& piece, char32_t c) {
  bool found = false;
  for (auto [lo, hi] : piece.ranges) {
    if (c >= lo && c <= hi) {
      found = true;
      break;
    }
  }
  return found != piece.negated;
}

// Whole-name match of one brace-free alternative, by dynamic programming
// from the end: ok[i][j] = pieces[i..] match name[j..].
bool match_alternative(const std::vector<Piece>& pieces, const std::vector<char32_t>& name) {
  const size_t n = name.size();
  std::vector<char> next(n + 1, 0), cur(n + 1, 0);
  next[n] = 1;
  for (size_t i = pieces.size(); i-- > 0;) {
    const Piece& piece = pieces[i];
    cur[n] = (piece.kind == Piece::Kind::Star || piece.kind == Piece::Kind::AnyDirs) ? next[n] : 0;
    for (size_t j = n; j-- > 0;) {
      char32_t c = name[j];
      switch (piece.kind) {
        case Piece::Kind::Literal: cur[j] = c == piece.ch && next[j + 1]; break;
        case Piece::Kind::AnyChar: cur[j] = next[j + 1]; break;
        case Piece::Kind::Class: cur[j] = in_class(piece, c) && next[j + 1]; break;
        case Piece::Kind::Star: cur[j] = next[j] || cur[j + 1]; break;
        case Piece::Kind::AnyDirs: {
          // Nothing, or a run that ends with '/'.
          bool ok = next[j];
          for (size_t k = j; !ok && k < n; ++k) {
            if (name[k] == '/' && next[k + 1]) ok = true;
          }
          cur[j] = ok;
          break;
        }
      }
    }
    std::swap(cur, next);
  }
  return next[0];
}

}  // namespace

util::Result<BranchGlob> BranchGlob::compile(std::string_view pattern) {
  Parser parser(decode_all(pattern));
  auto alternatives = parser.parse();
  if (!alternatives) return std::unexpected(alternatives.error());
  BranchGlob glob;
  glob.alternatives_ = std::move(*alternatives);
  return glob;
}

bool BranchGlob::matches(std::string_view name) const {
  auto decoded = decode_all(name);
  for (const auto& alternative : alternatives_) {
    if (match_alternative(alternative, decoded)) return true;
  }
  return false;
}

}  // namespace qz_settings
