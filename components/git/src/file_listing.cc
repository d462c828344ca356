// Listings of a work tree: flat (for file mentions) and as a partial tree
// (for the file tree view), plus the git program's own file list with
// ignored flags.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "git/file_listing.h"
#include "git/repo.h"
#include "git2_util.h"
#include "util/process.h"
#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

struct RawEntry {
  std::string name;
  std::string key;  // ASCII-lower-cased name, the sort key
};

util::Result<std::vector<RawEntry>> read_dir(const fs::path& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return util::fail(util::Error::from_errno(dir.string(), errno));
  std::vector<RawEntry> out;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string key = name;
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    out.push_back({std::move(name), std::move(key)});
  }
  ::closedir(d);
  std::stable_sort(out.begin(), out.end(), [](const RawEntry& a, const RawEntry& b) { return a.key < b.key; });
  return out;
}

bool is_ignored(git_repository* repo, const std::string& rel) {
  if (rel.find('\0') != std::string::npos) return false;
  int ignored = 0;
  return git_ignore_path_is_ignored(&ignored, repo, rel.c_str()) == 0 && ignored;
}

enum class Mode { Flat, Tree };

util::Result<std::vector<FileEntry>> walk(const GitRepo& repo, Mode mode, const std::set<fs::path>* expanded) {
  fs::path root = repo.work_dir().value_or(repo.git_dir());
  std::vector<FileEntry> out;
  struct Pending {
    fs::path dir;
    bool ignored;
    std::vector<fs::path> chain;  // canonical targets of the links above (flat mode cycle guard)
  };
  std::vector<Pending> stack{{root, false, {}}};
  std::set<fs::path> linked_targets;  // tree mode: link targets met so far
  while (!stack.empty()) {
    Pending current = std::move(stack.back());
    stack.pop_back();
    auto entries = read_dir(current.dir);
    if (!entries) {
      if (mode == Mode::Flat || current.dir == root) {
        return util::fail(std::move(entries.error()).context(fmt::format("failed to read directory {}", current.dir.string())));
      }
      fmt::print(stderr, "[git] skipping unreadable tree directory {}: {}\n", current.dir.string(), entries.error().to_string());
      continue;
    }
    std::vector<Pending> queued;
    for (const RawEntry& e : *entries) {
      if (e.name == ".git") continue;
      fs::path full = current.dir / e.name;
      fs::path rel = full.lexically_relative(root);
      if (rel.empty() || *rel.begin() == "..") rel = full;
      bool ignored = mode == Mode::Tree && current.ignored ? true : is_ignored(repo.raw(), rel.string());
      if (mode == Mode::Flat && ignored) continue;

      FileEntry entry;
      entry.path = rel;
      entry.name = util::utf8::to_valid(e.name);
      entry.is_ignored = mode == Mode::Tree && ignored;
      struct stat st;
      if (::lstat(full.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
          entry.is_symlink = true;
          std::error_code ec;
          fs::path target = fs::read_symlink(full, ec);
          if (!ec) entry.symlink_target = target;
          struct stat followed;
          entry.is_dir = ::stat(full.c_str(), &followed) == 0 && S_ISDIR(followed.st_mode);
        } else {
          entry.is_dir = S_ISDIR(st.st_mode);
        }
      }
      out.push_back(entry);
      if (!entry.is_dir) continue;

      if (mode == Mode::Flat) {
        std::vector<fs::path> chain = current.chain;
        if (entry.is_symlink) {
          // A link that leads back to a directory already on this path would
          // repeat forever; it is listed but not entered.
          std::error_code ec;
          fs::path target = fs::canonical(full, ec);
          fs::path here = fs::canonical(current.dir, ec);
          bool cycle = !ec && (std::find(chain.begin(), chain.end(), target) != chain.end() ||
                               fs::path(here).string().starts_with(target.string() + "/") || here == target);
          if (cycle) continue;
          chain.push_back(target);
        }
        queued.push_back({full, false, std::move(chain)});
      } else if (!entry.is_symlink) {
        if (!ignored || expanded->contains(rel)) queued.push_back({full, ignored, {}});
      } else {
        std::error_code ec;
        fs::path target = fs::canonical(full, ec);
        if (!ec) {
          if (linked_targets.contains(target)) continue;
          linked_targets.insert(target);
        }
        if (expanded->contains(rel)) queued.push_back({full, ignored, {}});
      }
    }
    for (auto it = queued.rbegin(); it != queued.rend(); ++it) stack.push_back(std::move(*it));
  }
  return out;
}

}  // namespace

util::Result<std::vector<FileEntry>> GitRepo::list_files() const { return walk(*this, Mode::Flat, nullptr); }

util::Result<std::vector<FileEntry>> GitRepo::list_files_for_tree(const std::set<fs::path>& expanded) const {
  return walk(*this, Mode::Tree, &expanded);
}

util::Result<std::vector<std::string>> run_ls_files(const fs::path& dir, const std::array<std::string, 4>& args) {
  util::process::Command cmd("git", {"ls-files", args[0], args[1], args[2], args[3]});
  cmd.current_dir(dir);
  auto out = util::process::run(cmd);
  if (!out) return util::fail(std::move(out.error().error));
  if (!out->status.success()) return util::fail("git ls-files failed: {}", util::utf8::to_valid(out->stderr_text));
  std::vector<std::string> paths;
  std::string_view rest = out->stdout_text;
  while (!rest.empty()) {
    size_t nul = rest.find('\0');
    std::string_view piece = rest.substr(0, nul);
    if (!piece.empty()) paths.push_back(util::utf8::to_valid(piece));
    rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
  }
  return paths;
}

util::Result<std::vector<std::pair<std::string, bool>>> list_files_with_ignored(const fs::path& dir) {
  auto visible = QZ_TRY(run_ls_files(dir, {"--cached", "--others", "--exclude-standard", "-z"}));
  auto ignored = QZ_TRY(run_ls_files(dir, {"--ignored", "--others", "--exclude-standard", "-z"}));
  std::vector<std::pair<std::string, bool>> all;
  all.reserve(visible.size() + ignored.size());
  for (auto& p : visible) all.emplace_back(std::move(p), false);
  for (auto& p : ignored) all.emplace_back(std::move(p), true);
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  all.erase(std::unique(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first == b.first; }), all.end());
  return all;
}

}  // namespace qz_git
