#include "safe_paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace qz_git {
namespace fs = std::filesystem;

util::Result<fs::path> contained_path(const fs::path& root, std::string_view relative) {
  fs::path rel(relative);
  if (relative.empty() || rel.is_absolute()) return util::fail("path '{}' is not relative to the work tree", relative);
  fs::path current = root;
  auto last = std::prev(rel.end());
  for (auto it = rel.begin(); it != rel.end(); ++it) {
    if (*it == "..") return util::fail("path '{}' leaves the work tree", relative);
    if (it->empty() || *it == ".") continue;
    current /= *it;
    if (it == last) break;
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) break;  // nothing further exists
      return util::fail(util::Error::from_errno(current.string(), errno));
    }
    if (S_ISLNK(st.st_mode)) {
      return util::fail("path '{}' lies below the symbolic link {}", relative, current.string());
    }
  }
  return current;
}

util::Result<void> remove_no_follow(const fs::path& path) {
  std::error_code ec;
  auto status = fs::symlink_status(path, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return {};
    return util::fail(util::Error::from_errno(path.string(), ec.value()));
  }
  if (status.type() == fs::file_type::not_found) return {};
  if (status.type() == fs::file_type::directory) {
    fs::remove_all(path, ec);  // does not follow links inside
  } else {
    fs::remove(path, ec);  // a link is removed itself
  }
  if (ec) return util::fail(util::Error::from_errno(path.string(), ec.value()));
  return {};
}

}  // namespace qz_git
