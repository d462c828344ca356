#include "sandbox.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "git2_util.h"
#include "util/process.h"

namespace qz_git::testing {
namespace fs = std::filesystem;

Sandbox::Sandbox() {
  fs::create_directories(path("home"));
  fs::create_directories(path("empty-config"));
  ::setenv("HOME", path("home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", path("home/.config").c_str(), 1);
  ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
  ::setenv("GIT_AUTHOR_NAME", "Test Author", 1);
  ::setenv("GIT_AUTHOR_EMAIL", "author@example.test", 1);
  ::setenv("GIT_COMMITTER_NAME", "Test Committer", 1);
  ::setenv("GIT_COMMITTER_EMAIL", "committer@example.test", 1);
  ::setenv("GIT_AUTHOR_DATE", "2024-01-01T00:00:00Z", 1);
  ::setenv("GIT_COMMITTER_DATE", "2024-01-01T00:00:00Z", 1);
  ::setenv("LANG", "C", 1);
  ::setenv("LC_ALL", "C", 1);
  ::unsetenv("GIT_DIR");
  ::unsetenv("GIT_WORK_TREE");
  ::unsetenv("GIT_SSH_COMMAND");
  ensure_libgit2();
  std::string empty = path("empty-config").string();
  for (int level : {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL, GIT_CONFIG_LEVEL_PROGRAMDATA}) {
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, empty.c_str());
  }
}

int Sandbox::git_status(const fs::path& cwd, std::vector<std::string> args) const {
  util::process::Command cmd("git", std::move(args));
  cmd.current_dir(cwd);
  auto out = util::process::run(cmd, {.timeout = std::chrono::seconds(60)});
  if (!out) return -1;
  return out->status.code;
}

std::string Sandbox::git(const fs::path& cwd, std::vector<std::string> args) const {
  std::string shown;
  for (const auto& a : args) shown += " " + a;
  util::process::Command cmd("git", std::move(args));
  cmd.current_dir(cwd);
  auto out = util::process::run(cmd, {.timeout = std::chrono::seconds(60)});
  if (!out) {
    ADD_FAILURE() << "git" << shown << ": " << out.error().to_string();
    return {};
  }
  if (!out->status.success()) {
    ADD_FAILURE() << "git" << shown << " in " << cwd << " failed: " << out->stderr_text;
  }
  std::string text = out->stdout_text;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

fs::path Sandbox::make_repo(const std::string& name) const {
  fs::path repo = path(name);
  fs::create_directories(repo);
  git(repo, {"init", "-q", "-b", "main"});
  commit_file(repo, "README.md", "hello\n", "initial");
  return repo;
}

fs::path Sandbox::make_clone(const std::string& name) const {
  fs::path seed = make_repo(name + "-seed");
  fs::path bare = path(name + ".git");
  git(root(), {"clone", "-q", "--bare", seed.string(), bare.string()});
  git(root(), {"clone", "-q", bare.string(), path(name).string()});
  return path(name);
}

void Sandbox::write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

std::string Sandbox::read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Sandbox::commit_file(const fs::path& repo, const std::string& file, const std::string& content,
                          const std::string& message) const {
  write(repo / file, content);
  git(repo, {"add", "--", file});
  git(repo, {"commit", "-q", "-m", message});
}

}  // namespace qz_git::testing
