// The repository handle and the branch-resolution rules every git operation
// relies on.

#include "git/repo.h"

#include <system_error>

#include "git2_util.h"
#include "util/fs.h"
#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_trimmed(const fs::path& path) {
  auto text = util::fs::read_to_string(path);
  if (!text) return std::nullopt;
  return std::string(util::utf8::trim_whitespace(*text));
}

std::optional<std::string> strip_prefix(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return std::nullopt;
  return std::string(text.substr(prefix.size()));
}

}  // namespace

util::Result<GitRepo> GitRepo::open(const fs::path& path) {
  ensure_libgit2();
  git_repository* repo = nullptr;
  int rc = git_repository_open_ext(&repo, path.c_str(), GIT_REPOSITORY_OPEN_CROSS_FS, nullptr);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to open git repo at {}", path.string())));
  return GitRepo(repo);
}

GitRepo::GitRepo(git_repository* repo) : repo_(repo) {}
GitRepo::GitRepo(GitRepo&& other) noexcept : repo_(std::exchange(other.repo_, nullptr)) {}
GitRepo& GitRepo::operator=(GitRepo&& other) noexcept {
  if (this != &other) {
    if (repo_) git_repository_free(repo_);
    repo_ = std::exchange(other.repo_, nullptr);
  }
  return *this;
}
GitRepo::~GitRepo() {
  if (repo_) git_repository_free(repo_);
}

fs::path GitRepo::git_dir() const { return qz_git::git_dir(repo_); }
std::optional<fs::path> GitRepo::work_dir() const { return qz_git::work_dir(repo_); }

fs::path GitRepo::main_repo_path() const {
  fs::path gitdir = git_dir();
  if (auto common = read_trimmed(gitdir / "commondir")) {
    std::error_code ec;
    fs::path resolved = fs::canonical(gitdir / *common, ec);
    if (!ec && resolved.has_parent_path() && resolved.parent_path() != resolved) return resolved.parent_path();
  }
  if (auto wd = work_dir()) return *wd;
  return gitdir;
}

std::optional<std::string> resolve_branch_name(const GitRepo& repo) {
  git_reference* head = nullptr;
  if (git_repository_head(&head, repo.raw()) == 0) {
    Git2Ptr<git_reference> owned(head);
    const char* shorthand = git_reference_shorthand(head);
    if (shorthand && util::utf8::is_valid(shorthand) && std::string_view(shorthand) != "HEAD") return shorthand;
  }
  fs::path gitdir = repo.git_dir();
  auto head_file = read_trimmed(gitdir / "HEAD");
  if (!head_file) return std::nullopt;
  if (auto branch = strip_prefix(*head_file, "ref: refs/heads/")) return branch;
  for (const char* state : {"rebase-merge/head-name", "rebase-apply/head-name"}) {
    if (auto name = read_trimmed(gitdir / state)) {
      if (auto branch = strip_prefix(*name, "refs/heads/")) return branch;
    }
  }
  return std::nullopt;
}

std::optional<std::string> GitRepo::default_base_branch_name() const {
  if (auto origin_head = find_reference(repo_, "refs/remotes/origin/HEAD")) {
    git_reference* resolved = nullptr;
    if (git_reference_resolve(&resolved, origin_head.get()) == 0) {
      Git2Ptr<git_reference> owned(resolved);
      std::string_view name = git_reference_name(resolved);
      if (util::utf8::is_valid(name)) {
        if (auto branch = strip_prefix(name, "refs/remotes/origin/")) return branch;
      }
    }
  }
  if (find_reference(repo_, "refs/remotes/origin/main")) return "main";
  if (find_reference(repo_, "refs/remotes/origin/master")) return "master";
  if (local_branch_exists(repo_, "main")) return "main";
  if (local_branch_exists(repo_, "master")) return "master";
  return std::nullopt;
}

util::Result<git_oid> GitRepo::resolve_branch_commit(const std::string& name) const {
  std::string lookup = name;
  if (lookup.size() > 12 && lookup.starts_with("refs/remotes/")) lookup.erase(0, 13);
  bool has_origin = lookup.size() >= 7 && lookup.starts_with("origin/");
  std::string local = has_origin ? lookup.substr(7) : lookup;
  std::string remote_ref = has_origin ? "refs/remotes/" + lookup : "refs/remotes/origin/" + lookup;
  if (auto oid = reference_commit_id(repo_, remote_ref)) return *oid;

  git_reference* branch = nullptr;
  int rc = git_branch_lookup(&branch, repo_, local.c_str(), GIT_BRANCH_LOCAL);
  if (rc < 0) return util::fail(lib_error(rc));
  Git2Ptr<git_reference> owned(branch);
  git_object* obj = nullptr;
  rc = git_reference_peel(&obj, branch, GIT_OBJECT_COMMIT);
  if (rc < 0) return util::fail(lib_error(rc));
  git_oid oid = *git_object_id(obj);
  git_object_free(obj);
  return oid;
}

util::Result<Git2Ptr<git_tree>> GitRepo::merge_base_tree(const std::string& name) const {
  git_oid branch = QZ_TRY(resolve_branch_commit(name));
  git_reference* head = nullptr;
  int rc = git_repository_head(&head, repo_);
  if (rc < 0) return util::fail(lib_error(rc));
  Git2Ptr<git_reference> owned(head);
  const git_oid* head_oid = git_reference_target(head);
  if (!head_oid) return util::fail("HEAD has no target");
  git_oid base;
  rc = git_merge_base(&base, repo_, head_oid, &branch);
  if (rc < 0) return util::fail(lib_error(rc));
  git_commit* commit = nullptr;
  rc = git_commit_lookup(&commit, repo_, &base);
  if (rc < 0) return util::fail(lib_error(rc));
  Git2Ptr<git_commit> owned_commit(commit);
  git_tree* tree = nullptr;
  rc = git_commit_tree(&tree, commit);
  if (rc < 0) return util::fail(lib_error(rc));
  return Git2Ptr<git_tree>(tree);
}

}  // namespace qz_git
