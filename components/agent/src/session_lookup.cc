#include "agent/session_lookup.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "json_bounded.h"
#include "util/paths.h"
#include "util/provider_ids.h"
#include "util/utf8.h"

namespace qz_agent {
namespace fs = std::filesystem;

std::optional<std::string> terminal_provider_session_id(std::string_view command,
                                                        const std::optional<std::string>& session_id) {
  if (!session_id) return std::nullopt;
  std::string_view trimmed = util::utf8::trim_whitespace(*session_id);
  if (trimmed.empty()) return std::nullopt;
  std::string name = fs::path(std::string(util::utf8::trim_whitespace(command))).filename().string();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "hermes" && !util::provider_ids::is_valid_hermes_durable_session_id(trimmed)) return std::nullopt;
  return std::string(trimmed);
}

namespace {

constexpr size_t kRootCacheLimit = 4095;
constexpr int kMaxParentHops = 32;

std::optional<fs::path> codex_home() {
  if (const char* env = std::getenv("CODEX_HOME"); env && *env) return fs::path(env);
  auto home = util::paths::try_home_dir();
  if (!home) return std::nullopt;
  return *home / ".codex";
}

std::optional<fs::path> find_codex_session_file(const fs::path& home, std::string_view id) {
  const std::string suffix = "-" + std::string(id) + ".jsonl";
  for (const char* folder : {"sessions", "archived_sessions"}) {
    std::error_code ec;
    fs::recursive_directory_iterator it(home / folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() > suffix.size() && name.ends_with(suffix) && it->is_regular_file(ec)) return it->path();
    }
  }
  return std::nullopt;
}

// The parent recorded in the first lines of a Codex session file.
std::optional<std::string> codex_parent_id(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  for (int i = 0; i < 5 && std::getline(in, line); ++i) {
    auto json = parse_json_bounded(line);
    if (!json || !json->is_object()) continue;
    for (const util::Json* scope : {&*json, json->contains("payload") ? &(*json)["payload"] : nullptr}) {
      if (!scope || !scope->is_object()) continue;
      for (const char* key : {"parent_thread_id", "forked_from_id"}) {
        auto it = scope->find(key);
        if (it != scope->end() && it->is_string()) {
          std::string_view id = util::utf8::trim_whitespace(it->get_ref<const std::string&>());
          if (!id.empty()) return std::string(id);
        }
      }
    }
  }
  return std::nullopt;
}

std::string claude_project_name(std::string_view worktree) {
  std::string name(worktree);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  return name;
}

std::optional<std::string> session_id_in_head(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  for (int i = 0; i < 5 && std::getline(in, line); ++i) {
    auto json = parse_json_bounded(line);
    if (!json || !json->is_object()) continue;
    auto it = json->find("sessionId");
    if (it != json->end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

class FileSessionLookup final : public SessionLookup {
 public:
  std::string codex_resolve_root_session_id(std::string_view session_id) override {
    std::string id(util::utf8::trim_whitespace(session_id));
    auto home = codex_home();
    if (!home || id.empty()) return id;
    const auto key = std::make_pair(home->string(), id);
    {
      std::lock_guard lock(mutex_);
      if (auto it = root_cache_.find(key); it != root_cache_.end()) return it->second;
    }
    std::string root = id;
    std::set<std::string> seen{id};
    for (int hop = 0; hop < kMaxParentHops; ++hop) {
      auto file = find_codex_session_file(*home, root);
      if (!file) break;
      auto parent = codex_parent_id(*file);
      if (!parent || !seen.insert(*parent).second) break;
      root = *parent;
    }
    std::lock_guard lock(mutex_);
    if (root_cache_.size() > kRootCacheLimit) root_cache_.clear();
    root_cache_.emplace(key, root);
    return root;
  }

  std::optional<std::string> codex_session_file_path(std::string_view session_id) override {
    std::string_view id = util::utf8::trim_whitespace(session_id);
    auto home = codex_home();
    if (!home || id.empty()) return std::nullopt;
    auto file = find_codex_session_file(*home, id);
    if (!file) return std::nullopt;
    return util::utf8::to_valid(file->string());
  }

  std::optional<std::string> discover_claude_session_id(std::string_view worktree_path,
                                                        std::chrono::system_clock::time_point since) override {
    auto home = util::paths::try_home_dir();
    if (!home) return std::nullopt;
    const fs::path dir = *home / ".claude" / "projects" / claude_project_name(worktree_path);
    std::error_code ec;
    std::optional<fs::path> newest;
    fs::file_time_type newest_time{};
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      if (it->path().extension() != ".jsonl") continue;
      std::error_code time_ec;
      auto status = fs::symlink_status(it->path(), time_ec);
      if (time_ec || !fs::is_regular_file(status)) continue;
      auto mtime = fs::last_write_time(it->path(), time_ec);
      if (time_ec) continue;
      auto wall = std::chrono::file_clock::to_sys(mtime);
      if (wall < since) continue;
      if (!newest || mtime >= newest_time) {
        newest = it->path();
        newest_time = mtime;
      }
    }
    if (!newest) return std::nullopt;
    return session_id_in_head(*newest);
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> root_cache_;
};

}  // namespace

std::shared_ptr<SessionLookup> make_file_session_lookup() { return std::make_shared<FileSessionLookup>(); }

}  // namespace qz_agent
