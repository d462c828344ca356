#include "git/agent_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>

#include "util/fs.h"
#include "util/log.h"
#include "util/utf8.h"

namespace qz_git {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kClaudeMd = "@AGENTS.md\n";
constexpr std::string_view kTodoObjective = "TODO: Describe the feature objective, scope, and constraints.";

std::vector<ChildRepo> sorted(std::vector<ChildRepo> children) {
  std::sort(children.begin(), children.end(), [](const ChildRepo& a, const ChildRepo& b) { return a.name < b.name; });
  return children;
}

std::string_view phrase(AnalysisDepth depth) {
  return depth == AnalysisDepth::Quick ? "do a quick scan (READMEs, manifest files, directory structure)"
                                       : "do a thorough analysis (READMEs, manifests, and representative source files)";
}

constexpr std::string_view kWorkspaceModel =
    "Workspace execution model (source of truth):\n"
    "- This parent workspace directory is managed by Quorvex and is NOT itself a git repository.\n"
    "- `main/<repo>/` entries are symlinks to local repositories.\n"
    "- Non-main branch-group directories contain git worktrees at `<branch-group>/<repo>/`.\n"
    "- Sessions may start from a child repo, but generated guidance should describe the full workspace.\n"
    "- Agents should run git commands from inside the child repositories and work on the branch checked out in each "
    "repo.\n\n";

constexpr std::string_view kRelativePaths =
    "Use workspace-relative paths in generated guidance (`./repo/`), and do not use absolute filesystem paths in "
    "AGENTS.md instructions.\n";

constexpr std::string_view kThorough =
    "Keep the output focused on practical working guidance.\nDo not spend tokens on long architecture essays.\n\n";

std::string repo_map(const std::vector<ChildRepo>& children) {
  std::string out;
  for (const auto& c : children) out += fmt::format("- `./{}/` -> {}\n", c.name, c.path.string());
  return out;
}

bool exists_no_follow(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Whether `text` is exactly what generate_agents_md gives for the values it
// names itself (heading, repository lines, branch line).
bool is_generated_agents_md(std::string_view text) {
  if (!text.starts_with("# ")) return false;
  size_t nl = text.find('\n');
  if (nl == std::string_view::npos) return false;
  std::string name(text.substr(2, nl - 2));
  std::vector<ChildRepo> children;
  std::string branch;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.starts_with("- `./") && line.ends_with("/`")) {
      children.push_back({std::string(line.substr(5, line.size() - 7)), {}});
    } else if (line.starts_with("- This branch: ")) {
      branch = std::string(line.substr(15));
    }
  }
  return generate_agents_md(name, branch, children) == text;
}

// Writes `content` unless the file holds text we did not generate.
util::Result<void> write_if_generated(const fs::path& file, std::string_view content,
                                      bool (*generated)(std::string_view)) {
  if (exists_no_follow(file)) {
    auto current = util::fs::read_to_string(file);
    if (!current) return util::fail(std::move(current.error()));
    if (*current == content) return {};
    if (!generated(*current)) {
      QZ_INFO("kept {}: it holds text written by the user or an agent", file.string());
      return {};
    }
  }
  return util::fs::write_atomic(file, content);
}

bool is_generated_claude_md(std::string_view text) { return text == kClaudeMd; }

}  // namespace

std::string generate_agents_md(const std::string& workspace_name, const std::string& branch,
                               const std::vector<ChildRepo>& children) {
  std::string out = fmt::format("# {}\n\n", workspace_name);
  out += "Terminology: this parent-folder shared-context model is called Corvale.\n";
  out += "Multi-repository workspace. All code lives in the child repositories listed below.\n";
  out += "Do not initialize git or create source files in this root directory.\n\n";
  out += "## Repositories\n";
  for (const auto& c : sorted(children)) out += fmt::format("- `./{}/`\n", c.name);
  out += "\n## Working Guidelines\n";
  out += "- Perform all git operations within individual repository directories\n";
  out += fmt::format("- This branch: {}\n", branch);
  out += "- Changes should be coordinated across repositories when they share interfaces\n";
  out += "- Read `FEATURE.md` before feature implementation or planning\n";
  out += "- Update `FEATURE.md` when relevant constraints, decisions, or progress are discovered\n";
  return out;
}

std::string generate_feature_md(std::string_view description) {
  std::string_view objective = util::utf8::trim_whitespace(description);
  std::string out = "# Feature Context\n\n";
  out += "This file is scoped to this branch-group feature in Corvale.\n";
  out += "It augments the workspace-level AGENTS.md and CLAUDE.md context.\n\n";
  out += "## Objective\n";
  out += fmt::format("{}\n", objective.empty() ? kTodoObjective : objective);
  return out;
}

util::Result<void> write_agent_files(const fs::path& folder, const std::string& workspace_name,
                                     const std::string& branch, const std::vector<ChildRepo>& children) {
  QZ_TRY(util::fs::create_dirs(folder));
  QZ_TRY(write_if_generated(folder / "AGENTS.md", generate_agents_md(workspace_name, branch, children),
                            is_generated_agents_md));
  return write_if_generated(folder / "CLAUDE.md", kClaudeMd, is_generated_claude_md);
}

util::Result<void> regenerate_all_agent_files(const fs::path& parent, const std::string& workspace_name,
                                              const std::vector<ChildRepo>& children) {
  if (!exists_no_follow(parent)) return {};
  QZ_TRY(write_agent_files(parent / "main", workspace_name, "main", children));
  return ensure_feature_context_files(parent, children);
}

util::Result<void> write_feature_context_file(const fs::path& group_folder, std::string_view description) {
  QZ_TRY(util::fs::create_dirs(group_folder / "context"));
  std::string text = generate_feature_md(description);
  QZ_TRY(util::fs::write_atomic(group_folder / "FEATURE.md", text));
  return util::fs::write_atomic(group_folder / "context" / "FEATURE.md", text);
}

util::Result<void> ensure_feature_context_files(const fs::path& parent, const std::vector<ChildRepo>& children) {
  if (!exists_no_follow(parent)) return {};
  std::set<std::string> skip = {"main"};
  for (const auto& c : children) skip.insert(c.name);
  DIR* d = ::opendir(parent.c_str());
  if (!d) return util::fail(util::Error::from_errno(parent.string(), errno));
  std::vector<std::string> groups;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::lstat((parent / name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    name = util::utf8::to_valid(name);
    if (!skip.contains(name)) groups.push_back(name);
  }
  ::closedir(d);
  for (const auto& g : groups) {
    if (exists_no_follow(parent / g / "FEATURE.md")) continue;
    QZ_TRY(write_feature_context_file(parent / g, ""));
  }
  return {};
}

std::string generate_setup_prompt(const std::string& workspace_name, const std::vector<ChildRepo>& children,
                                  AnalysisDepth depth, const std::optional<std::string>& current_agents_md) {
  std::string out = fmt::format("I'm setting up AI context for a multi-repo workspace called \"{}\".\n\n", workspace_name);
  out += "In this codebase, this parent-folder shared-context model is called Corvale.\n\n";
  out += "Primary objective:\n";
  out += "- analyze the repositories in this workspace and generate `AGENTS.md` and `CLAUDE.md`\n";
  out += "- `CLAUDE.md` must begin with exactly `@AGENTS.md`\n";
  out += "- include any minimal additional AI setup guidance needed so future sessions work effectively\n\n";
  out += kWorkspaceModel;
  out += "Repository map (workspace-relative path -> local repository target):\n";
  out += repo_map(sorted(children));
  out += "\n";
  out += kRelativePaths;
  if (current_agents_md) {
    out += "\nCurrent AGENTS.md content:\n````\n" + *current_agents_md + "\n````\n";
    out += "Preserve any custom sections the user added while updating the repo list and descriptions.\n";
  }
  out += fmt::format("\nPlease {} of these repositories and generate:\n\n", phrase(depth));
  if (depth == AnalysisDepth::Thorough) out += kThorough;
  out += "1. AGENTS.md — operational guidance for this Corvale workspace, including:\n";
  out += "   - Workspace model (not a git repo) and symlink/worktree topology\n";
  out += "   - What each child repository is for (brief, practical summaries)\n";
  out += "   - Working rules: use relative repo paths, run git in child repos, coordinate cross-repo changes\n";
  out += "   - Feature tracking rule: read `FEATURE.md` in branch-group workspaces\n";
  out += "   - Update `FEATURE.md` when new objective-relevant constraints, decisions, or progress are discovered\n\n";
  out += "2. CLAUDE.md — thin wrapper that starts with `@AGENTS.md`, plus only minimal Claude-specific notes if truly "
         "needed\n\n";
  out += "3. Any extra AI setup files only if necessary; keep them minimal and explain why.\n\n";
  out += "Write files to the target directory I provide. Present proposed content for review before writing.\n";
  return out;
}

std::string generate_update_prompt(const std::string& workspace_name, const std::vector<ChildRepo>& children,
                                   const std::vector<ChildRepo>& added, const std::vector<ChildRepo>& removed,
                                   AnalysisDepth depth, const std::optional<std::string>& current_agents_md,
                                   const std::optional<std::string>& current_claude_md) {
  std::string out =
      fmt::format("I'm updating the AI context for an existing multi-repo workspace called \"{}\".\n\n", workspace_name);
  out += "In this codebase, this parent-folder shared-context model is called Corvale.\n\n";
  out += "The workspace's project membership has changed.\n\n";
  if (!added.empty()) out += "Added repositories:\n" + repo_map(added) + "\n";
  if (!removed.empty()) {
    out += "Removed repositories:\n";
    for (const auto& c : removed) out += fmt::format("- `./{}/` (removed)\n", c.name);
    out += "\n";
  }
  out += "Current repository map (after changes):\n";
  out += repo_map(sorted(children));
  out += "\n";
  out += kWorkspaceModel;
  out += kRelativePaths;
  if (current_agents_md) {
    out += "\nCurrent AGENTS.md content:\n````\n" + *current_agents_md + "\n````\n";
    out += "Preserve valid user-authored guidance. Update repository descriptions, repo lists, and workflow guidance to "
           "match the new workspace membership.\n";
  }
  if (current_claude_md && util::utf8::trim_whitespace(*current_claude_md) != "@AGENTS.md") {
    out += "\nCurrent CLAUDE.md content:\n````\n" + *current_claude_md + "\n````\n";
    out += "Preserve any user-added Claude-specific notes.\n";
  }
  out += fmt::format("\nPlease {} of these repositories and generate updated:\n\n", phrase(depth));
  if (depth == AnalysisDepth::Thorough) out += kThorough;
  out += "1. AGENTS.md — updated operational guidance reflecting the new workspace membership\n";
  out += "   - `CLAUDE.md` must begin with exactly `@AGENTS.md`\n\n";
  out += "2. CLAUDE.md — thin wrapper that starts with `@AGENTS.md`, plus only minimal Claude-specific notes if truly "
         "needed\n\n";
  out += "Write updated files to the target directory I provide.\n";
  return out;
}

}  // namespace qz_git
