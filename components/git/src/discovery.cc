#include "git/discovery.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;

util::Result<std::vector<ChildRepo>> discover_child_repos(const fs::path& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return util::fail("failed to read directory {}: {}", folder.string(), util::Error::from_errno(folder.string(), errno).to_string());
  std::vector<std::string> names;
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  int err = errno;
  ::closedir(d);
  if (err != 0) return util::fail(util::Error::from_errno(folder.string(), err));
  std::vector<ChildRepo> out;
  for (const auto& name : names) {
    if (!util::utf8::is_valid(name)) continue;
    fs::path path = folder / name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (::stat((path / ".git").c_str(), &st) != 0) continue;
    out.push_back({name, path});
  }
  std::sort(out.begin(), out.end(), [](const ChildRepo& a, const ChildRepo& b) { return a.name < b.name; });
  return out;
}

}  // namespace qz_git
