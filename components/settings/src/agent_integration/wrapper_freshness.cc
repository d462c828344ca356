// Keeping one agent's wrapper current while the application runs, and the
// PATH normalisation that puts the current wrapper directory first.
#include <mutex>
#include <set>

#include "agent_integration/builders.h"
#include "agent_integration/files.h"
#include "settings/runtime_paths.h"
#include "settings/shell_hooks.h"
#include "util/utf8.h"

namespace qz_settings::shell_hooks {
namespace {

struct Verified {
  std::mutex lock;
  std::set<std::string, std::less<>> names;
};

Verified& verified() {
  static Verified v;
  return v;
}

bool is_stale(FileCheck check) { return check == FileCheck::Stale; }

// Whether the files the installer writes for `name` differ from what is on disk.
util::Result<bool> command_files_stale(const fs::path& data, std::string_view name) {
  fs::path hooks = data / "hooks";
  fs::path notify = hooks / "notify.sh";
  if (name == "agy" || name == "antigravity") return antigravity::runtime_assets_are_stale(data);
  auto wrapper = expected_wrapper_text(hooks, name);
  if (!wrapper) return false;
  if (is_stale(QZ_TRY(check_file(data / "bin" / std::string(name), *wrapper, true)))) return true;
  if (name == "droid") {
    fs::path droid_notify = hooks / "droid-notify.sh";
    if (is_stale(QZ_TRY(check_file(droid_notify, build_droid_notify_script(notify), true)))) return true;
    return is_stale(QZ_TRY(check_file(hooks / "droid-settings.json", build_droid_settings_content(droid_notify), false)));
  }
  if (name == "claude") {
    return is_stale(QZ_TRY(check_file(hooks / "claude-settings.json", build_claude_settings_content(notify), false)));
  }
  if (name == "pi" || name == "omp") {
    return is_stale(QZ_TRY(check_file(hooks / "pi-quorvex.ts", build_pi_extension_content(), false)));
  }
  if (name == "grok") {
    if (auto grok = grok_quorvex_hooks_dir()) {
      return is_stale(QZ_TRY(check_file(*grok / "quorvex.json", build_grok_hooks_content(notify), false)));
    }
  }
  return false;
}

// Path components compared one by one, so doubled and trailing slashes do not matter.
bool under(const fs::path& path, const fs::path& root) {
  auto next = [](fs::path::const_iterator& it, const fs::path::const_iterator& end) {
    while (it != end && it->empty()) ++it;
  };
  auto ip = path.begin(), ir = root.begin();
  while (true) {
    next(ip, path.end());
    next(ir, root.end());
    if (ir == root.end()) return true;
    if (ip == path.end() || *ip != *ir) return false;
    ++ip;
    ++ir;
  }
}

}  // namespace

const std::vector<std::string_view>& wrapped_command_names() {
  static const std::vector<std::string_view> names{"pi",     "omp",     "agy",      "grok",     "codex",
                                                   "droid",  "claude",  "gemini",   "hermes",   "copilot",
                                                   "opencode", "kiro-cli", "antigravity", "cursor-agent"};
  return names;
}

std::optional<std::string> wrapped_binary_name_for_command(std::string_view command) {
  std::string_view name = command;
  if (size_t slash = name.find_last_of('/'); slash != std::string_view::npos) name = name.substr(slash + 1);
  for (std::string_view wrapped : wrapped_command_names()) {
    if (name == wrapped) return std::string(wrapped);
  }
  return std::nullopt;
}

util::Result<void> ensure_wrapper_fresh_for_command(std::string_view command) {
  auto name = wrapped_binary_name_for_command(command);
  if (!name) return {};
  {
    std::lock_guard guard(verified().lock);
    if (verified().names.contains(*name)) return {};
  }
  auto data = data_dir();
  if (!data) return {};
  if (QZ_TRY(command_files_stale(*data, *name))) QZ_TRY(ensure_hooks_installed());
  std::lock_guard guard(verified().lock);
  verified().names.insert(*name);
  return {};
}

std::string normalize_agent_wrapper_path(std::string_view path) {
  std::vector<std::string> entries;
  for (size_t start = 0;;) {
    size_t end = path.find(':', start);
    entries.emplace_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  auto drop = [&](auto&& matches) { std::erase_if(entries, [&](const std::string& e) { return !e.empty() && matches(fs::path(e)); }); };
  if (auto home = home_dir()) {
    fs::path default_bin = *home / ".quorvex" / "bin";
    fs::path dev_bin = *home / ".quorvex-dev" / "bin";
    fs::path dev_instances = *home / ".quorvex-dev" / "instances";
    drop([&](const fs::path& e) { return same_path(e, default_bin) || same_path(e, dev_bin) || under(e, dev_instances); });
  }
  if (auto current = bin_dir()) {
    std::string text = util::utf8::to_valid(current->native());
    if (text.find(':') != std::string::npos) return std::string(path);
    drop([&](const fs::path& e) { return same_path(e, *current); });
    entries.insert(entries.begin(), text);
  }
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ':';
    out += entries[i];
  }
  return util::utf8::to_valid(out);
}

}  // namespace qz_settings::shell_hooks
