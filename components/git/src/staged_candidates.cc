#include "staged_candidates.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

#include "git2_util.h"
#include "index_tree_cache.h"

namespace qz_git {

namespace {

// Past this many paths the narrowed comparison is no cheaper than a full one.
constexpr size_t kMaxCandidates = 1000;

// The first index position whose path is not below `key` in byte order.
size_t lower_bound(git_index* index, std::string_view key) {
  size_t lo = 0, hi = git_index_entrycount(index);
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    std::string_view path = git_index_get_byindex(index, mid)->path;
    if (path < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Just past every path that begins with `prefix` + "/" ("0" follows "/").
std::string past_folder(std::string_view prefix) { return std::string(prefix) + "0"; }

struct Child {
  bool head_tree = false;   // a folder in HEAD
  bool index_dir = false;   // a folder in the index
  const CachedTree* cached = nullptr;
  const git_tree_entry* head_entry = nullptr;
};

class Narrower {
 public:
  Narrower(git_repository* repo, git_index* index) : repo_(repo), index_(index) {}

  // Adds the paths below `prefix` ("" or ending in "/") where `tree` and the
  // index may differ; false when something could not be read.
  bool visit(git_tree* tree, const CachedTree& node, const std::string& prefix) {
    size_t begin = prefix.empty() ? 0 : lower_bound(index_, prefix);
    size_t end = prefix.empty() ? git_index_entrycount(index_)
                                : lower_bound(index_, past_folder(prefix.substr(0, prefix.size() - 1)));
    if (node.oid && git_oid_equal(&*node.oid, git_tree_id(tree)) && node.entries >= 0 &&
        static_cast<size_t>(node.entries) == end - begin) {
      return true;
    }
    std::map<std::string, Child> children;
    for (size_t i = 0, n = git_tree_entrycount(tree); i < n; ++i) {
      const git_tree_entry* e = git_tree_entry_byindex(tree, i);
      Child& c = children[git_tree_entry_name(e)];
      c.head_tree = git_tree_entry_type(e) == GIT_OBJECT_TREE;
      c.head_entry = e;
    }
    for (const auto& child : node.children) children[child.name].cached = &child;
    for (size_t i = begin; i < end;) {
      std::string_view rest = std::string_view(git_index_get_byindex(index_, i)->path).substr(prefix.size());
      size_t slash = rest.find('/');
      std::string name(rest.substr(0, slash));
      Child& c = children[name];
      if (slash == std::string_view::npos) {
        ++i;
        continue;
      }
      c.index_dir = true;
      i = std::max(i + 1, lower_bound(index_, past_folder(prefix + name)));
    }
    for (const auto& [name, c] : children) {
      if (c.head_tree && c.index_dir && c.cached) {
        git_object* sub = nullptr;
        if (git_tree_entry_to_object(&sub, repo_, c.head_entry) < 0) return false;
        Git2Ptr<git_object> owned(sub);
        if (!visit(reinterpret_cast<git_tree*>(sub), *c.cached, prefix + name + "/")) return false;
      } else if (!same_file(c, prefix + name)) {
        out.push_back(prefix + name);
      }
      if (out.size() > kMaxCandidates) return false;
    }
    return true;
  }

  std::vector<std::string> out;

 private:
  // A file of HEAD that the index holds unchanged, in stage 0 alone.
  bool same_file(const Child& c, const std::string& path) const {
    if (!c.head_entry || c.head_tree || c.index_dir) return false;
    const git_index_entry* entry = git_index_get_bypath(index_, path.c_str(), 0);
    if (!entry || (entry->flags & GIT_INDEX_ENTRY_EXTENDED)) return false;
    for (int stage = 1; stage <= 3; ++stage) {
      if (git_index_get_bypath(index_, path.c_str(), stage)) return false;
    }
    return git_oid_equal(&entry->id, git_tree_entry_id(c.head_entry)) &&
           entry->mode == static_cast<uint32_t>(git_tree_entry_filemode(c.head_entry));
  }

  git_repository* repo_;
  git_index* index_;
};

}  // namespace

std::optional<std::vector<std::string>> staged_candidate_paths(git_repository* repo, git_tree* head,
                                                               git_index* index) {
  // The walk relies on the index's byte order of paths.
  if (!head || (git_index_caps(index) & GIT_INDEX_CAPABILITY_IGNORE_CASE)) return std::nullopt;
  auto cache = loaded_index_tree_cache(index);
  if (!cache) return std::nullopt;
  Narrower narrower(repo, index);
  if (!narrower.visit(head, *cache, "")) return std::nullopt;
  return std::move(narrower.out);
}

}  // namespace qz_git
