#include "parallel_workdir.h"

#include <git2/sys/repository.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "git2_util.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

// Below this many index entries one thread is fast enough.
std::atomic<size_t> min_entries{20000};
constexpr size_t kMaxThreads = 4;
constexpr int kMaxDepth = 4;

struct Unit {
  std::string prefix;
  size_t entries = 0;  // index entries under it
  bool expandable = false;
  int depth = 1;
};

// Children of `prefix` ("" for the root): the work tree's entries and the
// index's, so untracked and deleted paths are both covered.
std::vector<Unit> children_of(git_index* index, const fs::path& workdir, const std::string& prefix, int depth) {
  std::map<std::string, Unit> units;
  std::string dir_prefix = prefix.empty() ? "" : prefix + "/";
  if (DIR* d = ::opendir((prefix.empty() ? workdir : workdir / prefix).c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == ".." || (prefix.empty() && name == ".git")) continue;
      units[dir_prefix + name].prefix = dir_prefix + name;
    }
    ::closedir(d);
  }
  size_t pos = 0;
  if (!dir_prefix.empty()) git_index_find_prefix(&pos, index, dir_prefix.c_str());
  size_t n = git_index_entrycount(index);
  for (; pos < n; ++pos) {
    std::string_view path = git_index_get_byindex(index, pos)->path;
    if (!path.starts_with(dir_prefix)) break;
    std::string_view rest = path.substr(dir_prefix.size());
    size_t slash = rest.find('/');
    std::string key = dir_prefix + std::string(rest.substr(0, slash));
    Unit& u = units[key];
    u.prefix = key;
    ++u.entries;
    if (slash != std::string_view::npos) u.expandable = true;
  }
  std::vector<Unit> out;
  for (auto& [_, u] : units) {
    u.depth = depth;
    out.push_back(std::move(u));
  }
  return out;
}

}  // namespace

void set_min_split_entries(size_t entries) { min_entries.store(entries); }

std::optional<WorkdirSplit> plan_workdir_split(git_index* raw, const fs::path& workdir) {
  size_t total = git_index_entrycount(raw);
  size_t threads = std::min<size_t>(kMaxThreads, std::max(1u, std::thread::hardware_concurrency()));
  if (total < min_entries.load() || threads < 2) return std::nullopt;

  std::vector<Unit> units = children_of(raw, workdir, "", 1);
  const size_t target = total / (threads * 2);
  for (;;) {
    auto heaviest = std::max_element(units.begin(), units.end(),
                                     [](const Unit& a, const Unit& b) { return a.entries < b.entries; });
    if (heaviest == units.end() || heaviest->entries <= target || !heaviest->expandable || heaviest->depth >= kMaxDepth) {
      break;
    }
    Unit big = std::move(*heaviest);
    units.erase(heaviest);
    for (auto& child : children_of(raw, workdir, big.prefix, big.depth + 1)) units.push_back(std::move(child));
  }

  // Largest first onto the least loaded thread.
  std::sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.entries > b.entries; });
  WorkdirSplit split;
  split.groups.resize(threads);
  std::vector<size_t> load(threads, 0);
  for (auto& u : units) {
    size_t t = std::min_element(load.begin(), load.end()) - load.begin();
    load[t] += std::max<size_t>(u.entries, 1);
    split.groups[t].push_back(std::move(u.prefix));
  }
  std::erase_if(split.groups, [](const auto& g) { return g.empty(); });
  return split;
}

std::optional<SplitPlan> plan_split(git_repository* repo, const fs::path& workdir) {
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repo) < 0) return std::nullopt;
  SplitPlan plan;
  plan.index.reset(raw);
  if (git_index_read(raw, 0) < 0) return std::nullopt;  // what is on disk now
  auto split = plan_workdir_split(raw, workdir);
  if (!split) return std::nullopt;
  plan.split = std::move(*split);
  return plan;
}

util::Result<void> run_workdir_split(git_repository* main_repo, git_index* index, const WorkdirSplit& split,
                                     const WorkdirPart& part) {
  const fs::path git_dir = qz_git::git_dir(main_repo);
  std::mutex mutex;
  std::optional<util::Error> first_error;
  auto run_group = [&](size_t g) {
    auto fail = [&](util::Error e) {
      std::lock_guard lock(mutex);
      if (!first_error) first_error = std::move(e);
    };
    git_repository* repo = nullptr;
    if (int rc = git_repository_open(&repo, git_dir.c_str()); rc < 0) return fail(lib_error(rc));
    Git2Ptr<git_repository> owned(repo);
    // Attribute lookups (diff drivers) read the repository's own index;
    // hand it the shared one instead of loading another copy.
    git_repository_set_index(repo, index);
    if (auto done = part(g, repo, index, split.groups[g]); !done) return fail(std::move(done.error()));
  };
  std::vector<std::thread> threads;
  for (size_t g = 1; g < split.groups.size(); ++g) threads.emplace_back(run_group, g);
  if (!split.groups.empty()) run_group(0);
  for (auto& t : threads) t.join();
  if (first_error) return util::fail(std::move(*first_error));
  return {};
}

}  // namespace qz_git
