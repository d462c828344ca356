// The known outside programs and the detection pass over them.
#include "settings/tool_detection.h"

#include <sys/stat.h>

#include <array>

#include "support/rfc3339.h"
#include "support/text.h"

namespace qz_settings::tool_status {
namespace {

constexpr auto kWhichLimit = std::chrono::seconds(2);
constexpr int64_t kReuseSeconds = 600;

constexpr std::array<ToolDef, 16> kTools{{
    {"git", "git", "git", "Recommended \u2014 version control", "https://git-scm.com/downloads", 0},
    {"gh", "gh", "gh", "Recommended \u2014 GitHub CLI", "https://cli.github.com", 0},
    {"glab", "glab", "glab", "Recommended \u2014 GitLab CLI", "https://gitlab.com/gitlab-org/cli", 0},
    {"claude", "claude", "Claude Code", "Optional \u2014 Anthropic", "https://docs.anthropic.com/en/docs/claude-code", 1},
    {"codex", "codex", "Codex", "Optional \u2014 OpenAI", "https://github.com/openai/codex", 1},
    {"copilot", "copilot", "Copilot", "Optional \u2014 GitHub", "https://github.com/github/copilot-cli", 2},
    {"grok", "grok", "Grok", "Optional \u2014 xAI", "https://x.ai", 1},
    {"pi", "pi", "Pi", "Optional \u2014 Pi", "https://www.npmjs.com/package/@mariozechner/pi-coding-agent", 2},
    {"omp", "omp", "Oh My Pi", "Optional \u2014 Oh My Pi", "https://www.npmjs.com/package/@oh-my-pi/pi-coding-agent", 2},
    {"factory", "droid", "Factory Droid", "Optional \u2014 Factory", "https://docs.factory.ai", 2},
    {"cursor", "cursor-agent", "Cursor", "Optional \u2014 Anysphere", "https://cursor.com/cli", 2},
    {"antigravity", "agy", "Antigravity", "Optional \u2014 Google", "https://antigravity.google", 2},
    {"hermes", "hermes", "Hermes", "Optional \u2014 Nous Research", "https://nousresearch.com", 2},
    {"gemini", "gemini", "Gemini Legacy", "Optional \u2014 Google", "https://github.com/google-gemini/gemini-cli", 2},
    {"kiro", "kiro-cli", "Kiro", "Optional \u2014 AWS", "https://kiro.dev", 2},
    {"opencode", "opencode", "OpenCode", "Optional \u2014 Anomaly", "https://opencode.ai", 1},
}};

// A previous positive answer younger than ten minutes whose path still exists.
bool reusable(const ToolEntry& entry, const Instant& now) {
  if (!entry.installed || !entry.resolved_path) return false;
  auto checked = parse_rfc3339(entry.last_checked);
  if (!checked) return false;
  int64_t age = now.seconds - checked->seconds - (now.nanos < checked->nanos ? 1 : 0);
  if (*checked > now || age >= kReuseSeconds) return false;
  struct stat st;
  return ::stat(entry.resolved_path->c_str(), &st) == 0;
}

}  // namespace

std::span<const ToolDef> known_tools() { return kTools; }

const ToolDef* tool_def(std::string_view key) {
  for (const ToolDef& def : kTools) {
    if (def.key == key) return &def;
  }
  return nullptr;
}

std::optional<std::string> resolve_tool_path_with_path(std::string_view command,
                                                       std::optional<std::string_view> search_path) {
  auto output = run_command_with_timeout("which", {std::string(command)}, kWhichLimit, search_path);
  if (!output) return std::nullopt;
  std::string_view line = *output;
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  line = trim(line);
  if (line.empty()) return std::nullopt;
  return std::string(line);
}

std::map<std::string, ToolEntry> check_all_tools_with_path(const std::map<std::string, ToolEntry>& previous,
                                                           std::optional<std::string_view> search_path) {
  auto now_point = std::chrono::system_clock::now();
  Instant now = instant_of(now_point);
  std::string checked = format_rfc3339_utc(now_point);
  std::map<std::string, ToolEntry> out;
  for (const ToolDef& def : kTools) {
    auto old = previous.find(std::string(def.key));
    if (old != previous.end() && reusable(old->second, now)) {
      ToolEntry kept = old->second;
      kept.dismissed = false;
      out.emplace(def.key, std::move(kept));
      continue;
    }
    auto path = resolve_tool_path_with_path(def.command, search_path);
    ToolEntry entry;
    entry.installed = path.has_value();
    entry.last_checked = checked;
    entry.resolved_path = path;
    entry.dismissed = !path && old != previous.end() && old->second.dismissed;
    out.emplace(def.key, std::move(entry));
  }
  return out;
}

}  // namespace qz_settings::tool_status
