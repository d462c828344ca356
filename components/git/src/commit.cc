// Turning the index into a commit on the current branch.

#include <vector>

#include "git/repo.h"
#include "git2_util.h"
#include "util/utf8.h"

namespace qz_git {
namespace {

std::string_view trim_end(std::string_view text) {
  while (!text.empty()) {
    // Step back over one UTF-8 character.
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!util::utf8::is_whitespace(util::utf8::decode(text.substr(start)).scalar)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// No leading blank lines, no trailing white space, "\n" line breaks.
std::string normalize_message(std::string_view message) {
  std::string_view rest = trim_end(message);
  std::vector<std::string_view> lines;
  while (true) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (line.ends_with('\r') && nl != std::string_view::npos) line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  size_t first = 0;
  while (first < lines.size() && util::utf8::trim_whitespace(lines[first]).empty()) ++first;
  std::string out;
  for (size_t i = first; i < lines.size(); ++i) {
    if (i > first) out.push_back('\n');
    out.append(lines[i]);
  }
  return out;
}

}  // namespace

util::Result<std::string> GitRepo::commit_staged(const std::string& message) const {
  std::string normalized = normalize_message(message);
  std::string subject(util::utf8::trim_whitespace(normalized.substr(0, normalized.find('\n'))));
  if (subject.empty()) return util::fail("commit message subject cannot be empty");

  git_signature* sig = nullptr;
  int rc = git_signature_default(&sig, repo_);
  if (rc < 0) return util::fail(lib_error(rc, "git user.name / user.email must be configured before committing"));
  Git2Ptr<git_signature> owned_sig(sig);

  git_index* index = nullptr;
  rc = git_repository_index(&index, repo_);
  if (rc < 0) return util::fail(lib_error(rc, "failed to open index"));
  Git2Ptr<git_index> owned_index(index);

  git_reference* head = nullptr;
  int head_rc = git_repository_head(&head, repo_);
  Git2Ptr<git_reference> owned_head(head_rc == 0 ? head : nullptr);
  if (head_rc < 0 && git_index_entrycount(index) == 0) return util::fail("cannot create an empty initial commit");

  git_oid tree_id;
  rc = git_index_write_tree(&tree_id, index);
  if (rc < 0) return util::fail(lib_error(rc, "failed to write commit tree"));

  if (head_rc == 0) {
    git_object* head_tree = nullptr;
    rc = git_reference_peel(&head_tree, head, GIT_OBJECT_TREE);
    if (rc < 0) return util::fail(lib_error(rc, "failed to peel HEAD to tree"));
    bool same = git_oid_equal(git_object_id(head_tree), &tree_id);
    git_object_free(head_tree);
    if (same) return util::fail("cannot create a no-op commit; staged tree matches HEAD");
  }

  git_tree* tree = nullptr;
  rc = git_tree_lookup(&tree, repo_, &tree_id);
  if (rc < 0) return util::fail(lib_error(rc, "failed to load commit tree"));
  Git2Ptr<git_tree> owned_tree(tree);

  Git2Ptr<git_commit> parent;
  if (head_rc == GIT_EUNBORNBRANCH || head_rc == GIT_ENOTFOUND) {
    // an initial commit
  } else if (head_rc < 0) {
    return util::fail(lib_error(head_rc, "failed to read HEAD"));
  } else {
    git_object* commit = nullptr;
    rc = git_reference_peel(&commit, head, GIT_OBJECT_COMMIT);
    if (rc < 0) return util::fail(lib_error(rc, "failed to read HEAD commit"));
    parent.reset(reinterpret_cast<git_commit*>(commit));
  }

  const git_commit* parents[] = {parent.get()};
  git_oid id;
  rc = git_commit_create(&id, repo_, "HEAD", sig, sig, nullptr, normalized.c_str(), tree, parent ? 1 : 0, parents);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to create commit with subject '{}'", subject)));
  return oid_hex(id);
}

}  // namespace qz_git
