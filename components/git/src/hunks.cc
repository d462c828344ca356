// Hunks of one file for each kind of comparison, and staging, unstaging or
// reverting a single hunk.

#include <memory>

#include "diff_options.h"
#include "git/diff.h"
#include "git/repo.h"
#include "git2_util.h"
#include "safe_paths.h"
#include "util/fs.h"
#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;
using qz_git_types::DiffHunk;
using qz_git_types::DiffLine;
using qz_git_types::DiffLineOrigin;
using qz_git_types::HunkAction;

namespace {

constexpr uint64_t kSynthesizedLimit = 1024 * 1024;

std::string lossy(const char* data, size_t size) { return util::utf8::to_valid(std::string_view(data, size)); }

// Options limited to one path, taken literally.
struct PathOptions {
  explicit PathOptions(const std::string& path, bool workdir) : path_(path) {
    opts = workdir ? workdir_diff_options() : git_diff_options(GIT_DIFF_OPTIONS_INIT);
    opts.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    paths_[0] = path_.data();
    opts.pathspec = {paths_, 1};
  }
  git_diff_options opts;

 private:
  std::string path_;
  char* paths_[1];
};

std::vector<DiffHunk> hunks_of(git_diff* diff, const OptionalPath& workdir) { return collect_hunks_for_diff(diff, workdir); }

util::Result<Git2Ptr<git_diff>> own(git_diff* diff, int rc, std::string context) {
  if (rc < 0) return util::fail(lib_error(rc, std::move(context)));
  return Git2Ptr<git_diff>(diff);
}

std::string swap_range(std::string_view word, char strip) {
  while (!word.empty() && word.front() == strip) word.remove_prefix(1);
  return std::string(word);
}

}  // namespace

std::tuple<std::vector<DiffHunk>, uint64_t, uint64_t> extract_hunks_from_patch(git_patch* patch, bool keep_patch_text) {
  qz_git_types::SharedPatchText text;
  if (keep_patch_text) {
    BufGuard buf;
    text = std::make_shared<const std::string>(git_patch_to_buf(&buf.buf, patch) == 0 ? std::string(buf.view()) : "");
  }
  size_t adds = 0, dels = 0;
  if (git_patch_line_stats(nullptr, &adds, &dels, patch) < 0) adds = dels = 0;

  std::vector<DiffHunk> hunks;
  size_t count = git_patch_num_hunks(patch);
  for (size_t h = 0; h < count; ++h) {
    const git_diff_hunk* raw = nullptr;
    size_t lines = 0;
    if (git_patch_get_hunk(&raw, &lines, patch, h) < 0) continue;
    DiffHunk hunk;
    hunk.header = lossy(raw->header, raw->header_len);
    hunk.old_start = static_cast<uint32_t>(raw->old_start);
    hunk.old_lines = static_cast<uint32_t>(raw->old_lines);
    hunk.new_start = static_cast<uint32_t>(raw->new_start);
    hunk.new_lines = static_cast<uint32_t>(raw->new_lines);
    hunk.patch_text = text;
    hunk.lines.reserve(lines);
    for (size_t l = 0; l < lines; ++l) {
      const git_diff_line* line = nullptr;
      if (git_patch_get_line_in_hunk(&line, patch, h, l) < 0) continue;
      char origin = line->origin;
      if (origin == '=' || origin == '>' || origin == '<' || origin == 'F' || origin == 'H' || origin == 'B') continue;
      DiffLineOrigin kind = origin == '+' ? DiffLineOrigin::Addition
                            : origin == '-' ? DiffLineOrigin::Deletion
                                            : DiffLineOrigin::Context;
      hunk.lines.push_back(DiffLine{lossy(line->content, line->content_len), kind});
    }
    hunks.push_back(std::move(hunk));
  }
  return {std::move(hunks), adds, dels};
}

std::optional<DiffHunk> synthesize_untracked_hunk(const fs::path& workdir, const std::string& relative_path) {
  std::error_code ec;
  fs::path file = workdir / relative_path;
  auto size = fs::file_size(file, ec);
  if (ec || size > kSynthesizedLimit) return std::nullopt;
  auto text = util::fs::read_to_string(file);
  if (!text || !util::utf8::is_valid(*text)) return std::nullopt;
  uint64_t n = count_lines(*text);
  if (n == 0) return std::nullopt;
  DiffHunk hunk;
  hunk.header = fmt::format("@@ -0,0 +1,{} @@", n);
  hunk.new_start = 1;
  hunk.new_lines = static_cast<uint32_t>(n);
  hunk.patch_text = std::make_shared<const std::string>();
  std::string_view rest = *text;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    hunk.lines.push_back(DiffLine{std::string(line), DiffLineOrigin::Addition});
  }
  return hunk;
}

std::vector<DiffHunk> collect_hunks_for_diff(git_diff* diff, const OptionalPath& workdir) {
  std::vector<DiffHunk> out;
  size_t n = git_diff_num_deltas(diff);
  for (size_t i = 0; i < n; ++i) {
    size_t before = out.size();
    git_patch* patch = nullptr;
    if (git_patch_from_diff(&patch, diff, i) == 0 && patch) {
      auto [hunks, adds, dels] = extract_hunks_from_patch(patch, true);
      for (auto& h : hunks) out.push_back(std::move(h));
      git_patch_free(patch);
    }
    const git_diff_delta* d = git_diff_get_delta(diff, i);
    if (workdir && out.size() == before && is_added_like(d->status) && d->new_file.path) {
      if (auto hunk = synthesize_untracked_hunk(*workdir, d->new_file.path)) out.push_back(std::move(*hunk));
    }
  }
  return out;
}

std::string swap_diff_prefix(std::string_view path, std::string_view from, std::string_view to) {
  if (path == "/dev/null") return std::string(path);
  if (path.starts_with(from)) return std::string(to) + std::string(path.substr(from.size()));
  return std::string(path);
}

std::string reverse_patch_text(std::string_view patch) {
  std::string text = util::utf8::to_valid(patch);
  std::vector<std::string_view> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    lines.push_back(rest.substr(0, nl));
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    bool old_header = line.starts_with("--- a/") || line.starts_with("--- /dev/null");
    if (old_header && i + 1 < lines.size() &&
        (lines[i + 1].starts_with("+++ b/") || lines[i + 1].starts_with("+++ /dev/null"))) {
      std::string_view old_side = line, new_side = lines[i + 1];
      while (old_side.starts_with("--- ")) old_side.remove_prefix(4);
      while (new_side.starts_with("+++ ")) new_side.remove_prefix(4);
      out += "--- " + swap_diff_prefix(new_side, "b/", "a/") + "\n";
      out += "+++ " + swap_diff_prefix(old_side, "a/", "b/") + "\n";
      ++i;
      continue;
    }
    if (line.starts_with("@@")) {
      std::string_view body = line;
      while (body.starts_with("@@ ")) body.remove_prefix(3);
      size_t close = body.find(" @@");
      if (close != std::string_view::npos) {
        std::string_view range = body.substr(0, close), tail = body.substr(close + 3);
        size_t space = range.find_first_of(" \t");
        std::string_view first = range.substr(0, space);
        std::string_view second = space == std::string_view::npos ? std::string_view() : range.substr(space);
        while (!second.empty() && (second.front() == ' ' || second.front() == '\t')) second.remove_prefix(1);
        if (!first.empty() && !second.empty() && second.find_first_of(" \t") == std::string_view::npos) {
          out += "@@ -" + swap_range(second, '+') + " +" + swap_range(first, '-') + " @@" + std::string(tail) + "\n";
          continue;
        }
      }
      out += std::string(line) + "\n";
    } else if (line.starts_with("new file mode ")) {
      // The file-mode headers must follow the swapped sides, or the patch
      // of a new file cannot be read back once reversed.
      out += "deleted file mode " + std::string(line.substr(14)) + "\n";
    } else if (line.starts_with("deleted file mode ")) {
      out += "new file mode " + std::string(line.substr(18)) + "\n";
    } else if (line.starts_with("index ") && line.find("..") != std::string_view::npos) {
      std::string_view ids = line.substr(6);
      size_t dots = ids.find(".."), space = ids.find(' ');
      std::string_view from = ids.substr(0, dots);
      std::string_view to = ids.substr(dots + 2, space == std::string_view::npos ? std::string_view::npos : space - dots - 2);
      std::string_view mode = space == std::string_view::npos ? std::string_view() : ids.substr(space);
      out += "index " + std::string(to) + ".." + std::string(from) + std::string(mode) + "\n";
    } else if (line.starts_with('+')) {
      out += "-" + std::string(line.substr(1)) + "\n";
    } else if (line.starts_with('-')) {
      out += "+" + std::string(line.substr(1)) + "\n";
    } else {
      out += std::string(line) + "\n";
    }
  }
  return out;
}

// --- GitRepo hunk queries ------------------------------------------------------

util::Result<std::vector<DiffHunk>> GitRepo::diff_hunks(const std::string& path) const {
  PathOptions o(path, true);
  auto tree = head_tree(repo_);
  git_diff* raw = nullptr;
  auto diff = QZ_TRY(own(raw, git_diff_tree_to_workdir_with_index(&raw, repo_, tree.get(), &o.opts), "failed to compute diff"));
  return hunks_of(diff.get(), work_dir());
}

util::Result<std::vector<DiffHunk>> GitRepo::diff_hunks_unstaged(const std::string& path) const {
  git_index* index = nullptr;
  int rc = git_repository_index(&index, repo_);
  if (rc < 0) return util::fail(lib_error(rc, "failed to get index"));
  Git2Ptr<git_index> owned(index);
  PathOptions o(path, true);
  git_diff* raw = nullptr;
  auto diff = QZ_TRY(own(raw, git_diff_index_to_workdir(&raw, repo_, index, &o.opts), "failed to compute unstaged diff"));
  return hunks_of(diff.get(), work_dir());
}

util::Result<std::vector<DiffHunk>> GitRepo::diff_hunks_committed(const std::string& path, const std::string& branch) const {
  auto base = QZ_TRY_CONTEXT(merge_base_tree(branch), "branch '{}' not found", branch);
  auto tree = head_tree(repo_);
  PathOptions o(path, false);
  git_diff* raw = nullptr;
  auto diff = QZ_TRY(own(raw, git_diff_tree_to_tree(&raw, repo_, base.get(), tree.get(), &o.opts), "failed to compute committed diff"));
  return hunks_of(diff.get(), std::nullopt);
}

util::Result<std::vector<DiffHunk>> GitRepo::diff_hunks_against_branch(const std::string& path,
                                                                       const std::string& branch) const {
  auto base = QZ_TRY_CONTEXT(merge_base_tree(branch), "branch '{}' not found (local or origin)", branch);
  PathOptions o(path, true);
  git_diff* raw = nullptr;
  auto diff = QZ_TRY(own(raw, git_diff_tree_to_workdir_with_index(&raw, repo_, base.get(), &o.opts), "failed to compute branch diff"));
  return hunks_of(diff.get(), work_dir());
}

// --- Applying one hunk -----------------------------------------------------------

namespace {

int accept_only(const git_diff_hunk*, void* payload) {
  auto* state = static_cast<std::pair<size_t, size_t>*>(payload);  // (wanted, seen)
  bool take = state->second == state->first;
  ++state->second;
  return take ? 0 : 1;  // a positive value skips the hunk
}

}  // namespace

util::Result<void> GitRepo::apply_hunk(const std::string& path, const DiffHunk& selected, HunkAction action,
                                       bool from_index) const {
  PathOptions o(path, true);
  git_diff* raw = nullptr;
  Git2Ptr<git_diff> diff;
  if (from_index) {
    git_index* index = nullptr;
    int rc = git_repository_index(&index, repo_);
    if (rc < 0) return util::fail(lib_error(rc, "failed to get index"));
    Git2Ptr<git_index> owned(index);
    diff = QZ_TRY(own(raw, git_diff_index_to_workdir(&raw, repo_, index, &o.opts),
                      "failed to compute index->workdir diff for hunk action"));
  } else {
    auto tree = head_tree(repo_);
    diff = QZ_TRY(own(raw, git_diff_tree_to_workdir_with_index(&raw, repo_, tree.get(), &o.opts),
                      "failed to compute HEAD->workdir diff for hunk action"));
  }

  const uint32_t lo = selected.new_start;
  const uint32_t hi = selected.new_start + std::max<uint32_t>(selected.new_lines, 1);
  std::string patch_text;
  std::optional<git_delta_t> last_status;
  std::optional<size_t> chosen;
  size_t n = git_diff_num_deltas(diff.get());
  for (size_t i = 0; i < n && !chosen; ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff.get(), i);
    const char* p = d->new_file.path ? d->new_file.path : d->old_file.path;
    if (!p || util::utf8::to_valid(p) != path) continue;
    last_status = d->status;
    git_patch* patch = nullptr;
    if (git_patch_from_diff(&patch, diff.get(), i) < 0 || !patch) continue;
    Git2Ptr<git_patch> owned(patch);
    BufGuard buf;
    int rc = git_patch_to_buf(&buf.buf, patch);
    if (rc < 0) return util::fail(lib_error(rc, "failed to serialize HEAD-based patch"));
    patch_text = std::string(buf.view());
    size_t hunks = git_patch_num_hunks(patch);
    for (size_t h = 0; h < hunks; ++h) {
      const git_diff_hunk* hunk = nullptr;
      size_t lines = 0;
      if (git_patch_get_hunk(&hunk, &lines, patch, h) < 0) continue;
      uint32_t c = static_cast<uint32_t>(hunk->new_start);
      uint32_t end = c + std::max<uint32_t>(static_cast<uint32_t>(hunk->new_lines), 1);
      if (c < hi && lo < end) {
        chosen = h;
        break;
      }
    }
  }

  if (chosen && !patch_text.empty()) {
    std::string text = action == HunkAction::Stage ? patch_text : reverse_patch_text(patch_text);
    git_diff* parsed = nullptr;
    int rc = git_diff_from_buffer(&parsed, text.data(), text.size());
    if (rc < 0) return util::fail(lib_error(rc, "failed to parse HEAD-based patch"));
    Git2Ptr<git_diff> owned(parsed);
    std::pair<size_t, size_t> state{*chosen, 0};
    git_apply_options opts = GIT_APPLY_OPTIONS_INIT;
    opts.hunk_cb = accept_only;
    opts.payload = &state;
    git_apply_location_t location = action == HunkAction::Revert ? GIT_APPLY_LOCATION_WORKDIR : GIT_APPLY_LOCATION_INDEX;
    rc = git_apply(repo_, parsed, location, &opts);
    if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to apply hunk action {}", qz_git_types::to_string(action))));
    return {};
  }
  if (!chosen && !patch_text.empty()) return util::fail("no HEAD-based hunk overlaps with the selected hunk");

  if (last_status && is_added_like(*last_status)) {
    if (action == HunkAction::Revert) {
      auto wd = work_dir();
      if (!wd) return util::fail("bare repository");
      auto file = QZ_TRY_CONTEXT(contained_path(*wd, path), "failed to delete '{}'", path);
      std::error_code ec;
      if (!fs::remove(file, ec) || ec) {
        return util::fail(util::Error::from_errno(file.string(), ec ? ec.value() : ENOENT)
                              .context(fmt::format("failed to delete '{}'", path)));
      }
      return {};
    }
    git_index* index = nullptr;
    int rc = git_repository_index(&index, repo_);
    if (rc < 0) return util::fail(lib_error(rc, "failed to get index"));
    Git2Ptr<git_index> owned(index);
    if (action == HunkAction::Stage) {
      rc = git_index_add_bypath(index, path.c_str());
      if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to stage '{}'", path)));
    } else {
      rc = git_index_remove_bypath(index, path.c_str());
      if (rc < 0) return util::fail(lib_error(rc, fmt::format("failed to unstage '{}'", path)));
    }
    rc = git_index_write(index);
    if (rc < 0) return util::fail(lib_error(rc, "failed to write index"));
    return {};
  }
  return util::fail("no HEAD-based changes found for '{}'", path);
}

}  // namespace qz_git
