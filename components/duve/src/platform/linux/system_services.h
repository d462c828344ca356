#pragma once
// What the desktop offers the application beyond its windows: opening URLs
// and files with their default handlers (`xdg-open`), showing a file in the
// file manager, the open and save panels of the desktop portal, the
// executable's own path, and relaunching.
//
// Handlers are started in a session of their own, so they outlive this
// process and never block it.
//
// Any thread; the calls that wait on other programs belong on the
// background executor.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "duve/platform.h"
#include "util/error.h"

namespace duve::linux_platform {

// Starts `argv` detached (its own session, no terminal, output discarded);
// fails when it cannot be started.
util::Result<void> launch_detached(const std::vector<std::string>& argv);

// `xdg-open` with the URL or path.
util::Result<void> open_with_default_handler(const std::string& target);
// Asks the file manager to select the item (org.freedesktop.FileManager1);
// opens the folder holding it when no file manager answers.
util::Result<void> reveal_in_file_manager(const std::filesystem::path& path);

// A path as a file URL, with everything outside the unreserved characters
// and "/" percent-encoded.
std::string file_url(const std::filesystem::path& path);
// The path of a "file://" URL; none for other URLs.
std::optional<std::filesystem::path> path_from_file_url(std::string_view url);

// The running executable (/proc/self/exe).
util::Result<std::filesystem::path> current_executable();

// Starts a watcher that waits for this process to end (giving up after
// about 30 seconds) and then starts `restart_path`.
util::Result<void> spawn_relaunch_watcher(const std::filesystem::path& restart_path);

// The open and save panels of the desktop portal (org.freedesktop.portal.
// FileChooser over the session bus). They block until the user answers;
// none is a cancel. They fail when no portal answers, and the caller falls
// back to `zenity`.
util::Result<std::optional<std::vector<std::filesystem::path>>> portal_open_files(const PathPromptOptions& options);
util::Result<std::optional<std::filesystem::path>> portal_save_file(const std::filesystem::path& directory,
                                                                     const std::optional<std::string>& name);
util::Result<std::optional<std::vector<std::filesystem::path>>> zenity_open_files(const PathPromptOptions& options);
util::Result<std::optional<std::filesystem::path>> zenity_save_file(const std::filesystem::path& directory,
                                                                     const std::optional<std::string>& name);

}  // namespace duve::linux_platform
