// Loading, repairing and saving ~/.quorvex/settings.json.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "settings/app_settings.h"
#include "settings/feature_labels.h"
#include "settings/migrations.h"
#include "settings/runtime_paths.h"
#include "settings/settings_file.h"
#include "settings/tool_status.h"
#include "util/fs.h"
#include "util/utf8.h"

namespace qz_settings {
namespace fs = std::filesystem;
namespace {

void report(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fputs(text.c_str(), stderr);
}

// A path as the messages show it: between double quotes, with escapes.
std::string quote_path(const fs::path& path) {
  std::string out = "\"";
  for (unsigned char c : util::utf8::to_valid(path.native())) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += fmt::format("\\u{{{:x}}}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string os_error(int err) { return fmt::format("{} (os error {})", std::strerror(err), err); }

// Saves run one at a time, the save at quit included.
std::mutex& save_lock() {
  static std::mutex lock;
  return lock;
}

// Settings files that could not be read or parsed: the first save moves
// each aside before writing, so its content is never overwritten unseen.
struct Unreadable {
  std::mutex lock;
  std::set<std::string> paths;
};
Unreadable& unreadable() {
  static Unreadable files;
  return files;
}

void mark_unreadable(const fs::path& path) {
  std::lock_guard guard(unreadable().lock);
  unreadable().paths.insert(path.native());
}

std::string utc_stamp() {
  auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
  return buffer;
}

// Moves an unreadable settings file aside; false when it must not be replaced.
bool keep_unreadable_aside(const fs::path& path) {
  std::lock_guard guard(unreadable().lock);
  auto it = unreadable().paths.find(path.native());
  if (it == unreadable().paths.end()) return true;
  std::string base = path.native() + ".corrupt-" + utc_stamp();
  std::string target = base;
  struct stat st;
  for (int n = 1; ::lstat(target.c_str(), &st) == 0; ++n) target = base + "-" + std::to_string(n);
  if (::rename(path.c_str(), target.c_str()) == 0) {
    report(fmt::format("Kept unreadable settings file as {}", quote_path(target)));
  } else if (errno != ENOENT) {
    report(fmt::format("Failed to keep unreadable settings file {} aside: {}; settings not saved", quote_path(path),
                       os_error(errno)));
    return false;
  }
  unreadable().paths.erase(it);
  return true;
}

// Writes the bytes to a fresh temporary file beside the settings file,
// forces them to disk and renames the file over the settings file.
void replace_settings_file(const fs::path& path, std::string_view bytes) {
  std::string temp = path.native() + ".tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    report(fmt::format("Failed to save settings temp file {}: {}", quote_path(temp), os_error(errno)));
    return;
  }
  int err = ::fchmod(fd, util::fs::kPrivateMode) == 0 ? 0 : errno;
  for (size_t done = 0; err == 0 && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    report(fmt::format("Failed to save settings temp file {}: {}", quote_path(temp), os_error(err)));
    ::unlink(temp.c_str());
    return;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    report(fmt::format("Failed to replace settings file {} from {}: {}", quote_path(path), quote_path(temp), os_error(errno)));
    ::unlink(temp.c_str());
    return;
  }
  int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

float round_to(float value, float steps_per_unit) {
  return static_cast<float>(std::round(static_cast<double>(value) * steps_per_unit) / steps_per_unit);
}

void normalize_scale(float& value) { value = round_to(std::clamp(value, 0.5f, 2.0f), 10); }

void normalize_font_size(std::optional<float>& value, float if_not_finite, float max) {
  if (!value) return;
  if (!std::isfinite(*value)) {
    *value = if_not_finite;
    return;
  }
  *value = round_to(std::clamp(*value, 8.0f, max), 4);
}

void normalize_scales(AppSettings& s) {
  normalize_scale(s.ui_scale);
  if (s.chat_ui_scale) normalize_scale(*s.chat_ui_scale);
  normalize_font_size(s.terminal_tab_font_size, 13.0f, 24.0f);
  normalize_font_size(s.sidebar_terminal_font_size, 11.75f, 24.0f);
  normalize_font_size(s.editor_font_size, 12.0f, 18.0f);
}

bool is_layout_mode(std::string_view mode) {
  return mode == kLayoutStacked || mode == kLayoutHorizontal || mode == kLayoutBottomTerminal;
}

std::string normalized_layout_mode(std::string_view mode) {
  return (mode == kLayoutBottomTerminal || mode == kLayoutHorizontal) ? std::string(mode) : std::string(kLayoutStacked);
}

void add_default_workspace(AppSettings& s, bool with_projects) {
  Workspace w = Workspace::create("Default");
  w.right_panel_layout_mode = normalized_layout_mode(s.default_right_panel_layout_mode);
  if (with_projects) {
    for (const auto& p : s.projects) w.project_ids.push_back(p.id);
  }
  s.workspaces.push_back(std::move(w));
}

void repair_default_tool(AppSettings& s) {
  if (s.tools.contains(s.default_tool)) return;
  report(fmt::format("Warning: default_tool '{}' not found in tools, falling back", s.default_tool));
  for (const auto& [key, tool] : s.available_tools()) {
    if (key != kTerminalPresetKey) {
      s.default_tool = key;
      return;
    }
  }
  s.default_tool = s.tools.empty() ? std::string("claude") : s.tools.begin()->first;
}

bool assign_project_colors(AppSettings& s) {
  std::vector<int> hues;
  for (const auto& p : s.projects) {
    if (p.ui_state.color) {
      if (auto hue = parse_hue(*p.ui_state.color)) hues.push_back(*hue);
    }
  }
  bool assigned = false;
  for (auto& p : s.projects) {
    if (p.ui_state.color) continue;
    int hue = best_hue(hues);
    p.ui_state.color = std::to_string(hue);
    hues.push_back(hue);
    assigned = true;
  }
  return assigned;
}

void normalize_workspaces(AppSettings& s) {
  for (auto& w : s.workspaces) {
    if (!is_layout_mode(w.right_panel_layout_mode)) w.right_panel_layout_mode = s.default_right_panel_layout_mode;
    for (auto& title : w.shell_tab_custom_titles) normalize_shell_tab_custom_title(title);
    while (!w.shell_tab_custom_titles.empty() && !w.shell_tab_custom_titles.back()) w.shell_tab_custom_titles.pop_back();
  }
}

void publish_model_caches(const AppSettings& s) {
  tool_status::set_custom_models_cache(s.custom_models_cache());
  tool_status::set_model_visibility_cache(s.model_visibility_cache());
}

AppSettings first_run_document() {
  AppSettings s = AppSettings::default_document();
  if (s.workspaces.empty()) add_default_workspace(s, false);
  if (!s.active_workspace_id) s.active_workspace_id = s.workspaces.front().id;
  return s;
}

}  // namespace

std::optional<fs::path> AppSettings::settings_path() {
  auto dir = runtime_quorvex_dir();
  if (!dir) return std::nullopt;
  return *dir / "settings.json";
}

AppSettings AppSettings::load() { return load_with_report().settings; }

SettingsLoad AppSettings::load_with_report() {
  auto path = settings_path();
  if (!path) return {default_document(), std::nullopt};

  SettingsLoad result;
  auto problem = [&](std::string message) {
    report(message);
    mark_unreadable(*path);
    result.problem = message + ". The application runs on default settings; the file is kept aside before "
                               "settings are saved again.";
    result.settings = default_document();
  };

  struct stat st;
  if (::stat(path->c_str(), &st) != 0) {
    if (errno == ENOENT) {
      AppSettings fresh = first_run_document();
      fresh.save();
      return {std::move(fresh), std::nullopt};
    }
    problem(fmt::format("Failed to read settings file {}: {}", quote_path(*path), os_error(errno)));
  } else if (auto text = util::fs::read_to_string(*path); !text) {
    int err = text.error().os_error().value_or(EIO);
    problem(fmt::format("Failed to read settings file {}: {}", quote_path(*path), os_error(err)));
  } else if (!util::utf8::is_valid(*text)) {
    problem(fmt::format("Failed to read settings file {}: stream did not contain valid UTF-8", quote_path(*path)));
  } else if (auto parsed = read_settings_document(*text); !parsed) {
    problem(fmt::format("Failed to parse settings file {}: {}", quote_path(*path), parsed.error().to_string()));
  } else {
    result.settings = std::move(*parsed);
  }

  AppSettings& s = result.settings;
  normalize_scales(s);
  run_migrations(s);
  if (s.update_channel == UpdateChannel::Stable) {
    s.update_channel = UpdateChannel::Nightly;
    s.save();
  }
  s.default_right_panel_layout_mode = normalized_layout_mode(s.default_right_panel_layout_mode);
  repair_default_tool(s);
  if (assign_project_colors(s)) s.save();
  if (s.workspaces.empty()) add_default_workspace(s, true);
  normalize_workspaces(s);
  if (!s.active_workspace_id && !s.workspaces.empty()) s.active_workspace_id = s.workspaces.front().id;
  publish_model_caches(s);
  return result;
}

void AppSettings::save() const {
  publish_model_caches(*this);
  auto dir = runtime_quorvex_dir();
  if (!dir) {
    report("Failed to resolve settings directory; settings not saved");
    return;
  }
  auto path = settings_path();
  if (!path) {
    report("Failed to resolve settings path; settings not saved");
    return;
  }
  // Tool presets may carry secrets in their environment: the folder is private.
  if (auto created = util::fs::create_dirs(*dir, util::fs::kPrivateDirMode); !created) {
    const util::Error& error = created.error();
    report(fmt::format("Failed to create settings directory {}: {}", quote_path(*dir),
                       error.os_error() ? os_error(*error.os_error()) : std::string(error.root_cause())));
    return;
  }
  auto text = write_settings_document(*this);
  if (!text) {
    report(fmt::format("Failed to serialize settings: {}", text.error().to_string()));
    return;
  }
  std::lock_guard guard(save_lock());
  if (!keep_unreadable_aside(*path)) return;
  replace_settings_file(*path, *text);
}

}  // namespace qz_settings
