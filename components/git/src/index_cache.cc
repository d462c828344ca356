#include "index_cache.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "git2_util.h"

namespace qz_git {

namespace {

constexpr size_t kMaxKept = 8;  // a few agents' worktrees

struct Kept {
  std::string path;
  git_index* index;
};

struct Store {
  std::mutex mutex;
  std::vector<Kept> kept;  // least recently returned first
};

// Lives as long as the process: scans on other threads may still return
// indexes while static objects are destroyed.
Store& store() {
  static Store* s = new Store;
  return *s;
}

bool config_bool(git_config* config, const char* name, bool fallback) {
  int value = 0;
  return git_config_get_bool(&value, config, name) == 0 ? value != 0 : fallback;
}

int capabilities(git_repository* repo) {
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, repo) < 0) return 0;
  Git2Ptr<git_config> config(raw);
  int caps = 0;
  if (config_bool(raw, "core.ignorecase", false)) caps |= GIT_INDEX_CAPABILITY_IGNORE_CASE;
  if (!config_bool(raw, "core.filemode", true)) caps |= GIT_INDEX_CAPABILITY_NO_FILEMODE;
  if (!config_bool(raw, "core.symlinks", true)) caps |= GIT_INDEX_CAPABILITY_NO_SYMLINKS;
  return caps;
}

git_index* take_kept(const std::string& path) {
  auto& [mutex, kept] = store();
  std::lock_guard lock(mutex);
  auto it = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.path == path; });
  if (it == kept.end()) return nullptr;
  git_index* index = it->index;
  kept.erase(it);
  return index;
}

}  // namespace

void keep_index(git_index* index) {
  if (!index) return;
  const char* path = git_index_path(index);
  // Without a checksum in the file, a changed file would go unnoticed.
  const git_oid* checksum = git_index_checksum(index);
  if (!path || !checksum || git_oid_is_zero(checksum)) {
    git_index_free(index);
    return;
  }
  git_index* evicted = nullptr;
  {
    auto& [mutex, kept] = store();
    std::lock_guard lock(mutex);
    auto same = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.path == path; });
    if (same != kept.end()) {
      evicted = same->index;
      kept.erase(same);
    } else if (kept.size() >= kMaxKept) {
      evicted = kept.front().index;
      kept.erase(kept.begin());
    }
    kept.push_back({path, index});
  }
  if (evicted) git_index_free(evicted);
}

KeptIndex take_index(git_repository* repo) {
  KeptIndex out(nullptr, keep_index);
  BufGuard path;
  if (git_repository_item_path(&path.buf, repo, GIT_REPOSITORY_ITEM_INDEX) < 0) return out;
  std::string file(path.view());
  git_index* index = take_kept(file);
  if (!index && git_index_open(&index, file.c_str()) < 0) return out;
  out.reset(index);
  // Reloads only when the file's checksum differs from the loaded one.
  if (git_index_set_caps(index, capabilities(repo)) < 0 || git_index_read(index, 0) < 0) {
    git_index_free(out.release());
  }
  return out;
}

}  // namespace qz_git
