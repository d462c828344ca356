// The links of a Corvale parent folder.

#include "git/symlinks.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

util::Error os_error(const fs::path& path, int err) { return util::Error::from_errno(path.string(), err); }

bool same_target(const fs::path& a, const fs::path& b) {
  return a.lexically_normal().native() == b.lexically_normal().native() ||
         (a.lexically_normal() / "").native() == (b.lexically_normal() / "").native();
}

// Entry names of a folder (no "." / "..").
util::Result<std::vector<std::string>> list_names(const fs::path& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return util::fail(os_error(folder, errno));
  std::vector<std::string> names;
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  int err = errno;
  ::closedir(d);
  if (err != 0) return util::fail(os_error(folder, err));
  return names;
}

}  // namespace

util::Result<void> remove_existing_link_path(const fs::path& link) {
  if (::unlink(link.c_str()) != 0 && errno != ENOENT) return util::fail(os_error(link, errno));
  return {};
}

util::Result<void> ensure_symlink_points_to(const fs::path& link, const fs::path& target) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct stat st;
    if (::lstat(link.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        // Someone's own file or folder (an instruction file an editor saved
        // in place of the link, say): never delete it.
        return util::fail(util::Error::from_errno(link.string(), EEXIST)
                              .context(fmt::format("{} is not a symbolic link; leaving it in place", link.string())));
      }
      std::error_code ec;
      fs::path current = fs::read_symlink(link, ec);
      if (!ec && same_target(current, target)) return {};
      QZ_TRY(remove_existing_link_path(link));
    } else if (errno != ENOENT) {
      return util::fail(os_error(link, errno));
    }
    if (::symlink(target.c_str(), link.c_str()) == 0) return {};
    if (errno != EEXIST) return util::fail(os_error(link, errno));
    // Something appeared meanwhile: fine if it is the link we want.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(link, ec)) && same_target(fs::read_symlink(link, ec), target)) return {};
  }
  return util::fail(util::Error::from_errno(link.string(), EEXIST).context("path already exists and could not be replaced"));
}

util::Result<void> create_main_symlinks(const fs::path& main_folder, const std::vector<ChildRepo>& children) {
  std::error_code ec;
  fs::create_directories(main_folder, ec);
  if (ec) return util::fail(os_error(main_folder, ec.value()));
  for (const auto& child : children) {
    fs::path link = main_folder / child.name;
    if (auto made = ensure_symlink_points_to(link, child.path); !made) {
      return util::fail("failed to symlink {} -> {}: {}", link.string(), child.path.string(), made.error().to_string());
    }
  }
  return {};
}

util::Result<void> sync_parent_symlinks(const fs::path& source, const fs::path& group, const std::set<std::string>& skip) {
  std::set<std::string> linked;
  for (const auto& name : QZ_TRY(list_names(source))) {
    if (!util::utf8::is_valid(name) || skip.contains(name)) continue;
    linked.insert(name);
    fs::path link = group / name, target = source / name;
    QZ_TRY_CONTEXT(ensure_symlink_points_to(link, target), "failed to sync parent symlink {} -> {}", link.string(),
                   target.string());
  }
  auto entries = list_names(group);
  if (!entries) return util::fail(std::move(entries.error()).context(fmt::format("failed to read branch group dir {}", group.string())));
  for (const auto& name : *entries) {
    if (!util::utf8::is_valid(name) || skip.contains(name) || linked.contains(name)) continue;
    fs::path entry = group / name;
    struct stat st;
    if (::lstat(entry.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return util::fail(os_error(entry, errno).context(fmt::format("failed to stat {}", entry.string())));
    }
    if (!S_ISLNK(st.st_mode)) continue;
    QZ_TRY_CONTEXT(remove_existing_link_path(entry), "failed to remove stale symlink {}", entry.string());
  }
  return {};
}

}  // namespace qz_git
