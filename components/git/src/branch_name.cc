#include "git/branch_name.h"

#include "git2_util.h"
#include "util/utf8.h"

namespace qz_git {

std::string_view canonical_branch_name(std::string_view name) {
  std::string_view text = util::utf8::trim_whitespace(name);
  if (text.starts_with("refs/heads/")) text.remove_prefix(11);
  if (text.starts_with("origin/")) text.remove_prefix(7);
  std::string_view rest;
  if (text.starts_with("refs/remotes/")) {
    rest = text.substr(13);
  } else if (text.starts_with("remotes/")) {
    rest = text.substr(8);
  } else {
    return text;
  }
  size_t slash = rest.find('/');
  return slash == std::string_view::npos ? text : rest.substr(slash + 1);
}

bool branch_matches_default_branch(std::string_view branch, const std::optional<std::string>& default_branch) {
  std::string_view canonical = canonical_branch_name(branch);
  if (!default_branch) return canonical == "main" || canonical == "master";
  return canonical == canonical_branch_name(*default_branch);
}

bool is_valid_branch_char_for_preview(char32_t c, std::string_view preceding) {
  if (c < 32) return false;
  switch (c) {
    case ' ':
    case '*':
    case ':':
    case '?':
    case '[':
    case '\\':
    case '^':
      return false;
    case '.':
      return !preceding.ends_with('.');
    case '/':
      return !preceding.empty();
    case '~':
    case 127:
      return false;
    default:
      return true;
  }
}

util::Result<std::string> normalize_and_validate_branch_name(std::string_view name) {
  std::string trimmed(util::utf8::trim_whitespace(name));
  if (trimmed.empty()) return util::fail("Branch name cannot be empty");
  ensure_libgit2();
  if (!is_valid_branch_ref_name(trimmed)) return util::fail("invalid branch name '{}'", trimmed);
  return trimmed;
}

util::Result<void> refuse_option_like(std::string_view name, std::string_view what) {
  if (name.starts_with('-')) return util::fail("invalid {} '{}': it must not start with '-'", what, name);
  return {};
}

}  // namespace qz_git
