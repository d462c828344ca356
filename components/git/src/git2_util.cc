#include "git2_util.h"

#include <charconv>
#include <mutex>

#include "util/fatal.h"

namespace qz_git {
namespace {

std::string_view code_name(int code) {
  switch (code) {
    case GIT_ENOTFOUND: return "NotFound";
    case GIT_EEXISTS: return "Exists";
    case GIT_EAMBIGUOUS: return "Ambiguous";
    case GIT_EBAREREPO: return "BareRepo";
    case GIT_EUNBORNBRANCH: return "UnbornBranch";
    case GIT_EUNMERGED: return "Unmerged";
    case GIT_ENONFASTFORWARD: return "NotFastForward";
    case GIT_EINVALIDSPEC: return "InvalidSpec";
    case GIT_ECONFLICT: return "Conflict";
    case GIT_ELOCKED: return "Locked";
    case GIT_EMODIFIED: return "Modified";
    case GIT_EAUTH: return "Auth";
    case GIT_EPEEL: return "Peel";
    case GIT_EINVALID: return "Invalid";
    case GIT_EUNCOMMITTED: return "Uncommitted";
    case GIT_EDIRECTORY: return "Directory";
    case GIT_EMERGECONFLICT: return "MergeConflict";
    case GIT_EAPPLYFAIL: return "ApplyFail";
    case GIT_EOWNER: return "Owner";
    case GIT_EUSER: return "User";
    default: return "GenericError";
  }
}

constexpr std::string_view kCodeMarker = "; code=";

}  // namespace

void ensure_libgit2() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (git_libgit2_init() < 0) util::fatal("libgit2 failed to initialise");
    // Repositories that use per-worktree configuration (as `git sparse-checkout`
    // and `git worktree` set up) carry this extension; this libgit2 refuses to
    // open them unless told the extension is understood.
    const char* extensions[] = {"worktreeconfig"};
    git_libgit2_opts(GIT_OPT_SET_EXTENSIONS, extensions, size_t{1});
  });
}

util::Error lib_error(int rc) {
  const git_error* e = git_error_last();
  std::string message = e && e->message ? e->message : "unknown libgit2 error";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return util::Error(fmt::format("{}{}{} ({})", message, kCodeMarker, code_name(rc), rc));
}

util::Error lib_error(int rc, std::string context) { return lib_error(rc).context(std::move(context)); }

std::optional<int> libgit2_code_in(const util::Error& error) {
  for (const std::string& layer : error.chain()) {
    size_t at = layer.rfind(kCodeMarker);
    if (at == std::string::npos) continue;
    size_t open = layer.find(" (", at);
    if (open == std::string::npos || layer.back() != ')') continue;
    int code = 0;
    const char* first = layer.data() + open + 2;
    const char* last = layer.data() + layer.size() - 1;
    if (std::from_chars(first, last, code).ptr == last) return code;
  }
  return std::nullopt;
}

bool chain_has_code(const util::Error& error, int code) { return libgit2_code_in(error) == code; }

std::string oid_hex(const git_oid& oid) {
  char buf[GIT_OID_HEXSZ + 1];
  git_oid_tostr(buf, sizeof buf, &oid);
  return std::string(buf);
}

std::optional<git_oid> parse_oid(std::string_view hex) {
  if (hex.empty() || hex.size() > GIT_OID_HEXSZ) return std::nullopt;
  git_oid oid;
  if (git_oid_fromstrn(&oid, hex.data(), hex.size()) < 0) return std::nullopt;
  return oid;
}

std::filesystem::path lib_path(const char* path) {
  if (!path) return {};
  std::string text(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

Git2Ptr<git_reference> find_reference(git_repository* repo, const std::string& name) {
  git_reference* ref = nullptr;
  if (git_reference_lookup(&ref, repo, name.c_str()) < 0) return nullptr;
  return Git2Ptr<git_reference>(ref);
}

Git2Ptr<git_commit> peel_to_commit(git_reference* ref) {
  git_object* obj = nullptr;
  if (!ref || git_reference_peel(&obj, ref, GIT_OBJECT_COMMIT) < 0) return nullptr;
  return Git2Ptr<git_commit>(reinterpret_cast<git_commit*>(obj));
}

std::optional<git_oid> reference_commit_id(git_repository* repo, const std::string& name) {
  auto ref = find_reference(repo, name);
  auto commit = peel_to_commit(ref.get());
  if (!commit) return std::nullopt;
  return *git_commit_id(commit.get());
}

bool local_branch_exists(git_repository* repo, const std::string& name) {
  git_reference* ref = nullptr;
  if (git_branch_lookup(&ref, repo, name.c_str(), GIT_BRANCH_LOCAL) < 0) return false;
  git_reference_free(ref);
  return true;
}

Git2Ptr<git_commit> head_commit(git_repository* repo) {
  git_reference* head = nullptr;
  if (git_repository_head(&head, repo) < 0) return nullptr;
  Git2Ptr<git_reference> owned(head);
  return peel_to_commit(head);
}

Git2Ptr<git_tree> head_tree(git_repository* repo) {
  auto commit = head_commit(repo);
  git_tree* tree = nullptr;
  if (!commit || git_commit_tree(&tree, commit.get()) < 0) return nullptr;
  return Git2Ptr<git_tree>(tree);
}

std::filesystem::path git_dir(git_repository* repo) { return lib_path(git_repository_path(repo)); }

std::optional<std::filesystem::path> work_dir(git_repository* repo) {
  const char* wd = git_repository_workdir(repo);
  if (!wd) return std::nullopt;
  return lib_path(wd);
}

bool is_valid_branch_ref_name(std::string_view name) {
  std::string full = "refs/heads/" + std::string(name);
  if (full.find('\0') != std::string::npos) return false;
  int valid = 0;
  return git_reference_name_is_valid(&valid, full.c_str()) == 0 && valid;
}

util::Result<Git2Ptr<git_repository>> open_repo_plain(const std::filesystem::path& repo_path) {
  ensure_libgit2();
  git_repository* repo = nullptr;
  int rc = git_repository_open(&repo, repo_path.c_str());
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to open repo at {}", repo_path.string())));
  return Git2Ptr<git_repository>(repo);
}

}  // namespace qz_git
