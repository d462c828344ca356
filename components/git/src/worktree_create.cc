// Creating linked worktrees: on a new branch, on an existing branch, for a
// pull/merge-request head, and (through the git program) in a repository
// without commits.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "git/branch_name.h"
#include "git/forge_remote.h"
#include "git/process.h"
#include "git/repo.h"
#include "git/worktree_includes.h"
#include "git/worktree_ops.h"
#include "config_util.h"
#include "git2_util.h"
#include "worktree_add.h"
#include "safe_paths.h"
#include "util/fs.h"
#include "util/log.h"
#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLogTarget = "qz_git::worktree_ops";

util::Result<void> create_parent_dir(const fs::path& worktree_path) {
  fs::path parent = worktree_path.parent_path();
  if (parent.empty()) return {};
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) {
    return util::fail(util::Error::from_errno(parent.string(), ec.value())
                          .context(fmt::format("failed to create worktree parent dir {}", parent.string())));
  }
  return {};
}

void apply_worktree_includes(const fs::path& repo_path, const fs::path& worktree_path) {
  auto report = copy_worktree_includes(repo_path, worktree_path);
  if (!report.copied.empty() || !report.errors.empty()) {
    QZ_LOG_TARGET(util::log::Level::Info, kLogTarget, "worktreeinclude: copied {} file(s), {} error(s) into {}",
                  report.copied.size(), report.errors.size(), worktree_path.string());
  }
}

WorktreeInfo finish_creation(const fs::path& repo_path, const fs::path& worktree_path, std::string name,
                             std::string branch) {
  WorktreeInfo info;
  info.name = std::move(name);
  info.path = worktree_path;
  info.branch = std::move(branch);
  git_repository* opened = nullptr;
  if (git_repository_open(&opened, worktree_path.c_str()) == 0) {
    Git2Ptr<git_repository> owned(opened);
    info.last_modified = worktree_last_modified(opened);
  }
  apply_worktree_includes(repo_path, worktree_path);
  return info;
}

std::string admin_name_from_path(const fs::path& worktree_path, const std::string& branch) {
  fs::path last = worktree_path.filename();
  if (last.empty()) last = worktree_path.parent_path().filename();
  std::string text = last.string();
  if (text.empty() || text == "." || text == ".." || !util::utf8::is_valid(text)) return branch;
  return text;
}


// The branch an unborn HEAD names, nothing when HEAD resolves.
util::Result<std::optional<std::string>> unborn_head_branch(git_repository* repo) {
  git_reference* head = nullptr;
  int rc = git_repository_head(&head, repo);
  if (rc == 0) {
    git_reference_free(head);
    return std::optional<std::string>();
  }
  if (rc != GIT_EUNBORNBRANCH) return util::fail(lib_error(rc, "failed to read HEAD"));
  fs::path head_file = git_dir(repo) / "HEAD";
  auto text = util::fs::read_to_string(head_file);
  if (!text) return util::fail(std::move(text.error()).context(fmt::format("failed to read {}", head_file.string())));
  std::string_view trimmed = util::utf8::trim_whitespace(*text);
  constexpr std::string_view prefix = "ref: refs/heads/";
  if (trimmed.starts_with(prefix) && trimmed.size() > prefix.size()) {
    return std::optional<std::string>(std::string(trimmed.substr(prefix.size())));
  }
  return std::optional<std::string>();
}

// "2.39.5" from "git version 2.39.5" as (major, minor).
std::optional<std::pair<int, int>> git_program_version(std::string* shown) {
  auto out = run_noninteractive_command_with_timeout("git", {"--version"}, "/", 30, "git --version");
  if (!out || !out->status.success()) return std::nullopt;
  std::string text = decode_trimmed(out->stdout_text);
  size_t digits = text.find_first_of("0123456789");
  if (digits == std::string::npos) return std::nullopt;
  *shown = text.substr(digits);
  int major = 0, minor = 0;
  if (std::sscanf(shown->c_str(), "%d.%d", &major, &minor) != 2) return std::nullopt;
  return std::pair(major, minor);
}

util::Result<WorktreeInfo> create_orphan_worktree_at(const fs::path& repo_path, const fs::path& worktree_path,
                                                     const std::string& branch) {
  QZ_TRY(refuse_option_like(branch, "branch name"));
  // Before 2.42 `git worktree add` cannot start a branch without a commit to
  // start from; say so instead of passing on its puzzling refusal.
  std::string version;
  if (auto v = git_program_version(&version); v && (v->first < 2 || (v->first == 2 && v->second < 42))) {
    return util::fail(
        "cannot create a worktree for branch '{}' in a repository without commits: this needs git 2.42 or newer "
        "(found {})",
        branch, version);
  }
  QZ_TRY(create_parent_dir(worktree_path));
  util::process::Command cmd("git", {"worktree", "add", "-b", branch, "--", worktree_path.string()});
  configure_noninteractive_command(cmd);
  cmd.current_dir(repo_path);
  auto out = run_command_with_timeout(std::move(cmd), std::chrono::seconds(300), "git worktree add orphan branch");
  if (!out) {
    return util::fail(std::move(out.error())
                          .context(fmt::format("failed to run git worktree add for orphan branch '{}' at {}", branch,
                                               worktree_path.string())));
  }
  if (!out->status.success()) return util::fail("git worktree add failed: {}", decode_trimmed(out->stderr_text));
  return finish_creation(repo_path, worktree_path, admin_name_from_path(worktree_path, branch), branch);
}

util::Result<Git2Ptr<git_commit>> peel_commit(git_reference* ref, std::string context) {
  git_object* obj = nullptr;
  int rc = git_reference_peel(&obj, ref, GIT_OBJECT_COMMIT);
  if (rc < 0) return util::fail(lib_error(rc, std::move(context)));
  return Git2Ptr<git_commit>(reinterpret_cast<git_commit*>(obj));
}

void delete_synthetic_request_ref(git_repository* repo, const std::string& ref_name) {
  if (auto ref = find_reference(repo, ref_name)) (void)git_reference_delete(ref.get());
}

// No synthetic request ref survives a pull-request creation, whichever way
// it ends.
class SyntheticRequestRefGuard {
 public:
  SyntheticRequestRefGuard(fs::path repo_path, std::string ref_name)
      : repo_path_(std::move(repo_path)), ref_name_(std::move(ref_name)) {}
  SyntheticRequestRefGuard(const SyntheticRequestRefGuard&) = delete;
  SyntheticRequestRefGuard& operator=(const SyntheticRequestRefGuard&) = delete;
  ~SyntheticRequestRefGuard() {
    if (auto repo = open_repo_plain(repo_path_)) delete_synthetic_request_ref(repo->get(), ref_name_);
  }

 private:
  fs::path repo_path_;
  std::string ref_name_;
};

}  // namespace

util::Result<WorktreeInfo> create_worktree_at(const fs::path& repo_path, const fs::path& worktree_path,
                                              const std::string& branch, const std::optional<std::string>& base) {
  auto repo = QZ_TRY(open_repo_plain(repo_path));
  git_repository* raw = repo.get();
  if (auto conflict = local_branch_namespace_conflict(raw, branch)) {
    return util::fail(branch_namespace_conflict_message(branch, conflict->existing_branch, conflict->existing_is_nested));
  }
  if (branch_exists_locally_or_remotely(raw, branch)) {
    return util::fail("branch '{}' already exists (local or remote)", branch);
  }

  Git2Ptr<git_commit> start;
  if (base) {
    auto ref = find_reference(raw, "refs/remotes/origin/" + *base);
    if (!ref) {
      git_reference* local = nullptr;
      int rc = git_reference_lookup(&local, raw, ("refs/heads/" + *base).c_str());
      if (rc < 0) {
        util::Error lookup = lib_error(rc);
        auto unborn = QZ_TRY(unborn_head_branch(raw));
        if (unborn && *unborn == *base) {
          repo.reset();
          return create_orphan_worktree_at(repo_path, worktree_path, branch);
        }
        return util::fail(std::move(lookup).context(fmt::format("failed to find base branch '{}'", *base)));
      }
      ref.reset(local);
    }
    start = QZ_TRY(peel_commit(ref.get(), fmt::format("failed to peel '{}' to commit", *base)));
  } else {
    Git2Ptr<git_reference> ref;
    for (const char* name : {"refs/remotes/origin/HEAD", "refs/remotes/origin/main", "refs/remotes/origin/master"}) {
      if ((ref = find_reference(raw, name))) break;
    }
    if (ref) {
      start = QZ_TRY(peel_commit(ref.get(), "failed to peel origin ref to commit"));
    } else {
      git_reference* head = nullptr;
      int rc = git_repository_head(&head, raw);
      if (rc == GIT_EUNBORNBRANCH) {
        util::Error head_error = lib_error(rc);
        auto unborn = QZ_TRY(unborn_head_branch(raw));
        if (!unborn) return util::fail(std::move(head_error).context("failed to read unborn HEAD branch"));
        repo.reset();
        return create_orphan_worktree_at(repo_path, worktree_path, branch);
      }
      if (rc < 0) return util::fail(lib_error(rc, "failed to read HEAD"));
      Git2Ptr<git_reference> owned(head);
      start = QZ_TRY(peel_commit(head, "failed to get HEAD commit"));
    }
  }

  git_reference* created = nullptr;
  int rc = git_branch_create(&created, raw, branch.c_str(), start.get(), 0);
  if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to create branch '{}'", branch)));
  Git2Ptr<git_reference> new_branch(created);
  QZ_TRY(create_parent_dir(worktree_path));
  std::string name = admin_name_from_path(worktree_path, branch);
  QZ_TRY(add_worktree(raw, name, worktree_path, created));
  new_branch.reset();
  repo.reset();
  return finish_creation(repo_path, worktree_path, std::move(name), branch);
}

util::Result<WorktreeInfo> create_worktree_from_existing(const fs::path& repo_path, const fs::path& worktree_path,
                                                         const std::string& branch) {
  auto repo = QZ_TRY(open_repo_plain(repo_path));
  git_repository* raw = repo.get();
  git_reference* found = nullptr;
  Git2Ptr<git_reference> branch_ref;
  if (git_branch_lookup(&found, raw, branch.c_str(), GIT_BRANCH_LOCAL) == 0) {
    branch_ref.reset(found);
  } else {
    std::string remote_name = "refs/remotes/origin/" + branch;
    git_reference* remote = nullptr;
    int rc = git_reference_lookup(&remote, raw, remote_name.c_str());
    if (rc < 0) return util::fail(lib_error(rc, fmt::format("branch '{}' not found locally or on origin", branch)));
    Git2Ptr<git_reference> owned_remote(remote);
    auto commit = QZ_TRY(peel_commit(remote, fmt::format("failed to peel '{}' to commit", remote_name)));
    git_reference* created = nullptr;
    rc = git_branch_create(&created, raw, branch.c_str(), commit.get(), 0);
    if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to create local branch '{}'", branch)));
    branch_ref.reset(created);
    QZ_TRY_CONTEXT(set_branch_upstream(raw, branch, "origin", branch), "failed to set upstream for '{}'", branch);
  }
  QZ_TRY(create_parent_dir(worktree_path));
  std::string name = branch;
  std::replace(name.begin(), name.end(), '/', '-');
  QZ_TRY(add_worktree(raw, name, worktree_path, branch_ref.get()));
  branch_ref.reset();
  repo.reset();
  return finish_creation(repo_path, worktree_path, std::move(name), branch);
}

util::Result<PrWorktree> create_worktree_from_pr(const fs::path& repo_path, const fs::path& worktree_path,
                                                 const std::string& head_branch, uint32_t number,
                                                 const std::optional<fs::path>& managed_worktrees_dir) {
  for (auto& info : QZ_TRY(list_worktrees_for_repo(repo_path, managed_worktrees_dir))) {
    if (info.branch == head_branch) return PrWorktree{std::move(info), false};
  }
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                   .count();
  std::string token = fmt::format("{}-{}", ::getpid(), nanos < 0 ? 0 : nanos);

  auto forge = detect_named_forge_remote(repo_path);
  if (!forge) return util::fail(std::move(forge.error().error));
  QZ_TRY(refuse_option_like(forge->name, "remote name"));
  bool github = forge->kind == ForgeKind::GitHub;
  std::string kind = github ? "PR" : "MR";
  std::string source = github ? fmt::format("refs/pull/{}/head", number) : fmt::format("refs/merge-requests/{}/head", number);
  std::string synthetic = fmt::format("refs/quorvex/{}/{}/{}", github ? "pr" : "mr", number, token);

  {
    SyntheticRequestRefGuard guard(repo_path, synthetic);
    auto out = run_noninteractive_command_with_timeout(
        "git", {"fetch", "--end-of-options", forge->name, "+" + source + ":" + synthetic}, repo_path, 300,
        fmt::format("git fetch {} head", kind));
    if (!out) return util::fail(std::move(out.error()));
    if (!out->status.success()) {
      return util::fail("failed to fetch {} #{} head: {}", kind, number, decode_trimmed(out->stderr_text));
    }
    auto repo = QZ_TRY(open_repo_plain(repo_path));
    git_repository* raw = repo.get();
    git_reference* ref = nullptr;
    int rc = git_reference_lookup(&ref, raw, synthetic.c_str());
    if (rc < 0) {
      util::Error error = lib_error(rc, fmt::format("{} head ref '{}' missing after fetch", kind, synthetic));
      delete_synthetic_request_ref(raw, synthetic);
      return util::fail(std::move(error));
    }
    Git2Ptr<git_reference> owned(ref);
    const git_oid* target = git_reference_target(ref);
    if (!target) {
      delete_synthetic_request_ref(raw, synthetic);
      return util::fail("{} head ref '{}' has no target", kind, synthetic);
    }
    git_oid head = *target;
    owned.reset();
    delete_synthetic_request_ref(raw, synthetic);

    git_reference* local = nullptr;
    if (git_branch_lookup(&local, raw, head_branch.c_str(), GIT_BRANCH_LOCAL) == 0) {
      Git2Ptr<git_reference> owned_local(local);
      const git_oid* local_target = git_reference_target(local);
      if (!local_target) return util::fail("local branch '{}' has no target", head_branch);
      if (!git_oid_equal(local_target, &head)) {
        return util::fail("local branch '{}' exists at a different commit than {} #{}. Rename or delete it, then retry.",
                          head_branch, kind, number);
      }
    } else {
      if (auto conflict = local_branch_namespace_conflict(raw, head_branch)) {
        return util::fail(
            branch_namespace_conflict_message(head_branch, conflict->existing_branch, conflict->existing_is_nested));
      }
      git_commit* commit = nullptr;
      rc = git_commit_lookup(&commit, raw, &head);
      if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to load {} head commit {}", kind, oid_hex(head))));
      Git2Ptr<git_commit> owned_commit(commit);
      git_reference* created = nullptr;
      rc = git_branch_create(&created, raw, head_branch.c_str(), commit, 0);
      if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to create local branch '{}'", head_branch)));
      git_reference_free(created);
    }
  }
  auto info = QZ_TRY(create_worktree_from_existing(repo_path, worktree_path, head_branch));
  return PrWorktree{std::move(info), true};
}

}  // namespace qz_git
