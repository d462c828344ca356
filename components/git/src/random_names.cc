#include "git/random_names.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "git2_util.h"
#include "random_names_detail.h"
#include "util/utf8.h"

namespace qz_git {
namespace {

constexpr std::array<std::string_view, 20> kListA = {
    "amber", "brisk", "calm",  "dusky", "eager", "fuzzy", "gentle", "hazel", "ivory", "jolly",
    "keen",  "lucid", "mellow", "nimble", "olive", "plucky", "quiet", "rusty", "sunny", "tidy"};
constexpr std::array<std::string_view, 20> kListB = {
    "badger", "crane", "dingo", "egret", "falcon", "gecko", "heron", "ibis",  "jackal", "koala",
    "lemur",  "marten", "newt", "otter", "panda",  "quail", "raven", "stoat", "tapir",  "wombat"};

// Fresh bytes from the kernel's generator for every draw: seeded and
// reseeded by the operating system, safe on any thread.
uint32_t random_u32() {
  uint32_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  size_t got = 0;
  while (got < sizeof value) {
    ssize_t n = ::getrandom(bytes + got, sizeof value - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  return value;
}

// Uniform in [0, bound) without modulo bias.
uint32_t uniform(uint32_t bound) {
  uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  for (;;) {
    uint32_t v = random_u32();
    if (v < limit) return v % bound;
  }
}

int64_t unix_seconds() {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return s < 0 ? 0 : s;
}

bool branch_taken(git_repository* repo, const std::string& name) {
  if (local_branch_exists(repo, name)) return true;
  git_branch_iterator* it = nullptr;
  if (git_branch_iterator_new(&it, repo, GIT_BRANCH_REMOTE) < 0) return false;
  Git2Ptr<git_branch_iterator> owned(it);
  git_reference* ref = nullptr;
  git_branch_t type;
  bool found = false;
  while (!found && git_branch_next(&ref, &type, it) == 0) {
    const char* short_name = nullptr;
    if (git_branch_name(&short_name, ref) == 0 && short_name) {
      std::string_view text(short_name);
      size_t slash = text.find('/');
      found = slash != std::string_view::npos && text.substr(slash + 1) == name;
    }
    git_reference_free(ref);
  }
  return found;
}

bool name_taken(git_repository* repo, const std::set<std::string>& existing,
                const std::optional<std::filesystem::path>& dir, const std::string& name) {
  if (repo && branch_taken(repo, name)) return true;
  if (!existing.empty() && existing.contains(name)) return true;
  struct stat st;
  if (dir && ::stat((*dir / name).c_str(), &st) == 0) return true;
  return false;
}

}  // namespace

std::string generate_temporary_slug() {
  std::string_view a = kListA[uniform(20)];
  std::string_view b = kListB[uniform(20)];
  unsigned number = random_u32() & 0xffff;
  return fmt::format("{}-{}-{:04x}", a, b, number);
}

std::string unique_temp_name_for_slug(git_repository* repo, const std::set<std::string>& existing_names,
                                      const std::optional<std::filesystem::path>& worktrees_dir,
                                      const std::string& slug) {
  if (!name_taken(repo, existing_names, worktrees_dir, "qz-" + slug)) return "qz-" + slug;
  for (int n = 2; n <= 99; ++n) {
    std::string candidate = fmt::format("qz-{}-{}", slug, n);
    if (!name_taken(repo, existing_names, worktrees_dir, candidate)) return candidate;
  }
  return fmt::format("qz-{}-{}", slug, unix_seconds());
}

std::pair<std::string, std::string> generate_unique_temp_worktree_and_branch_names(
    git_repository* repo, const std::set<std::string>& existing_names,
    const std::optional<std::filesystem::path>& worktrees_dir) {
  std::string name = unique_temp_name_for_slug(repo, existing_names, worktrees_dir, generate_temporary_slug());
  return {name, name};
}

}  // namespace qz_git
