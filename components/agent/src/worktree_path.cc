#include "agent/worktree_path.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <memory>
#include <vector>

namespace qz_agent {
namespace {

struct Components {
  bool absolute = false;
  std::vector<std::string_view> parts;
};

// Empty pieces and "." vanish, except a leading "." of a relative path.
Components split(std::string_view path) {
  Components c;
  c.absolute = !path.empty() && path.front() == '/';
  size_t start = 0;
  bool first = true;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view piece = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!piece.empty() && !(piece == "." && !(first && !c.absolute))) c.parts.push_back(piece);
    if (!piece.empty() || slash == 0) first = false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return c;
}

std::string join(const Components& c) {
  std::string out = c.absolute ? "/" : "";
  for (size_t i = 0; i < c.parts.size(); ++i) {
    if (i > 0) out += '/';
    out += c.parts[i];
  }
  return out;
}

std::optional<std::string> resolve(std::string_view path) {
  std::string owned(path);
  std::unique_ptr<char, decltype(&free)> resolved(realpath(owned.c_str(), nullptr), &free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

}  // namespace

std::string normalize_worktree_path(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> out;
  Components c = split(path);
  for (std::string_view part : c.parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!out.empty() && out.back() != "..") {
        out.pop_back();
      } else if (!absolute) {
        out.push_back(part);
      }
      continue;
    }
    out.push_back(part);
  }
  if (out.empty()) return absolute ? "/" : ".";
  return join({absolute, out});
}

std::string worktree_path_key(std::string_view path) { return join(split(path)); }

bool worktree_paths_equal(std::string_view a, std::string_view b) {
  Components ca = split(a);
  Components cb = split(b);
  return ca.absolute == cb.absolute && ca.parts == cb.parts;
}

bool worktree_paths_match_lexical(std::string_view a, std::string_view b) {
  return worktree_paths_equal(a, b) || worktree_paths_equal(normalize_worktree_path(a), normalize_worktree_path(b));
}

bool worktree_paths_match(std::string_view a, std::string_view b) {
  if (worktree_paths_match_lexical(a, b)) return true;
  auto ra = resolve(a);
  if (!ra) return false;
  auto rb = resolve(b);
  return rb && worktree_paths_equal(*ra, *rb);
}

}  // namespace qz_agent
