#include "git/worktree_includes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <variant>

#include "git2_util.h"
#include "ignore_matcher.h"
#include "util/fs.h"
#include "util/log.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLogTarget = "qz_git::worktree_includes";

enum class Destination { Missing, Exists };
using DestinationState = std::variant<Destination, std::string>;  // or an error text

DestinationState destination_state(const fs::path& root, const fs::path& destination) {
  struct stat st;
  if (::lstat(root.c_str(), &st) != 0) return util::Error::from_errno(root.string(), errno).to_string();
  if (S_ISLNK(st.st_mode)) return fmt::format("destination path contains symlink: {}", root.string());
  fs::path rel = destination.lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") {
    return fmt::format("destination {} is outside worktree {}", destination.string(), root.string());
  }
  fs::path current = root;
  auto last = std::prev(rel.end());
  for (auto it = rel.begin(); it != rel.end(); ++it) {
    const fs::path& part = *it;
    if (part == ".") continue;
    if (part == ".." || part.has_root_path()) {
      return fmt::format("invalid destination component in {}", destination.string());
    }
    current /= part;
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) return Destination::Missing;
      return util::Error::from_errno(current.string(), errno).to_string();
    }
    // Whatever stands at the file itself (a link included) is left alone.
    if (it == last) return Destination::Exists;
    if (S_ISLNK(st.st_mode)) return fmt::format("destination path contains symlink: {}", current.string());
  }
  return Destination::Exists;
}

// Contents and permission bits; never replaces or follows anything at the
// destination.
util::Result<void> copy_file_exclusive(const fs::path& from, const fs::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return util::fail(util::Error::from_errno(from.string(), errno));
  struct stat st;
  if (::fstat(in, &st) != 0) {
    int e = errno;
    ::close(in);
    return util::fail(util::Error::from_errno(from.string(), e));
  }
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    int e = errno;
    ::close(in);
    return util::fail(util::Error::from_errno(to.string(), e));
  }
  util::Result<void> result;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = util::fail(util::Error::from_errno(from.string(), errno));
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        result = util::fail(util::Error::from_errno(to.string(), errno));
        break;
      }
      done += w;
    }
    if (!result) break;
  }
  if (result && ::fchmod(out, st.st_mode & 07777) != 0) result = util::fail(util::Error::from_errno(to.string(), errno));
  ::close(in);
  if (::close(out) != 0 && result) result = util::fail(util::Error::from_errno(to.string(), errno));
  if (!result) ::unlink(to.c_str());
  return result;
}

class Copier {
 public:
  Copier(const fs::path& source, const fs::path& destination, const IgnoreMatcher& matcher, git_repository* repo)
      : source_(source), destination_(destination), matcher_(matcher), repo_(repo) {}

  void walk(const fs::path& dir, const std::string& rel_dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::pair<std::string, bool>> subdirs;
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      fs::path full = dir / name;
      std::string rel = rel_dir.empty() ? name : rel_dir + "/" + name;
      struct stat st;
      if (::lstat(full.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (name == ".git" || is_under_destination(full)) continue;
        int ignored = 0;
        bool known = git_ignore_path_is_ignored(&ignored, repo_, (rel + "/").c_str()) == 0;
        if (known && ignored && !matcher_.matched(rel, true)) continue;
        subdirs.emplace_back(name, true);
      } else if (S_ISREG(st.st_mode)) {
        if (!matcher_.matched(rel, false)) continue;
        int ignored = 0;
        if (git_ignore_path_is_ignored(&ignored, repo_, rel.c_str()) != 0 || !ignored) continue;
        copy_one(rel, full);
      }
    }
    ::closedir(d);
    for (const auto& [name, _] : subdirs) walk(dir / name, rel_dir.empty() ? name : rel_dir + "/" + name);
  }

  WorktreeIncludeReport report;

 private:
  bool is_under_destination(const fs::path& dir) const {
    std::error_code ec;
    return fs::equivalent(dir, destination_, ec) ||
           (!dir.lexically_relative(destination_).empty() && *dir.lexically_relative(destination_).begin() != "..");
  }

  void record(const std::string& rel, std::string error) {
    QZ_LOG_TARGET(util::log::Level::Warn, kLogTarget, "worktreeinclude: failed to copy {}: {}", rel, error);
    report.errors.emplace_back(rel, std::move(error));
  }

  void copy_one(const std::string& rel, const fs::path& from) {
    fs::path to = destination_ / rel;
    auto state = destination_state(destination_, to);
    if (auto* err = std::get_if<std::string>(&state)) return record(rel, *err);
    if (std::get<Destination>(state) == Destination::Exists) return;
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (ec) return record(rel, util::Error::from_errno(to.parent_path().string(), ec.value()).to_string());
    state = destination_state(destination_, to);
    if (auto* err = std::get_if<std::string>(&state)) return record(rel, *err);
    if (std::get<Destination>(state) == Destination::Exists) return;
    if (auto copied = copy_file_exclusive(from, to); !copied) return record(rel, copied.error().to_string());
    report.copied.emplace_back(rel);
  }

  const fs::path& source_;
  const fs::path& destination_;
  const IgnoreMatcher& matcher_;
  git_repository* repo_;
};

}  // namespace

WorktreeIncludeReport copy_worktree_includes(const fs::path& source_root, const fs::path& destination_root) {
  fs::path include_file = source_root / ".worktreeinclude";
  struct stat st;
  if (::stat(include_file.c_str(), &st) != 0) return {};
  auto text = util::fs::read_to_string(include_file);
  auto matcher = text ? IgnoreMatcher::parse(*text) : util::Result<IgnoreMatcher>(util::fail(text.error()));
  if (!matcher) {
    QZ_LOG_TARGET(util::log::Level::Warn, kLogTarget, "worktreeinclude: failed to parse {}: {}", include_file.string(),
                  matcher.error().to_string());
    return {};
  }
  if (matcher->empty()) return {};
  auto repo = open_repo_plain(source_root);
  if (!repo) {
    QZ_LOG_TARGET(util::log::Level::Warn, kLogTarget, "worktreeinclude: failed to open repo {}: {}",
                  source_root.string(), repo.error().to_string());
    return {};
  }
  Copier copier(source_root, destination_root, *matcher, repo->get());
  copier.walk(source_root, "");
  return std::move(copier.report);
}

}  // namespace qz_git
