#pragma once
// Paths shared across components: the home directory, tilde expansion, and
// the session folders of the Pi and Oh My Pi agents, named exactly as those
// agents name them (the launcher points new sessions there and the history
// import reads them back).
//
// Everything here may be called from any thread. Only the home directory is
// cached (once per process); the environment and Pi's settings file are read
// on every call.

#include <filesystem>

#include "util/error.h"

namespace util::paths {

// $HOME when set and not empty, else the current user's entry in the user
// database; the error reads "failed to determine home directory".
Result<std::filesystem::path> try_home_dir();
// As above; ends the program when there is no home directory at all.
const std::filesystem::path& home_dir();

// "~" and "~/..." become paths under the home directory; anything else
// (including "~user") is returned unchanged.
std::filesystem::path expand_tilde_path(const std::filesystem::path& path);

std::filesystem::path pi_coding_agent_dir();
std::filesystem::path omp_coding_agent_dir();
std::filesystem::path pi_sessions_dir();
std::filesystem::path omp_sessions_dir();

std::string pi_cwd_session_component(const std::filesystem::path& cwd);
std::string omp_cwd_session_component(const std::filesystem::path& cwd);

std::filesystem::path pi_default_session_dir(const std::filesystem::path& cwd);
std::filesystem::path omp_default_session_dir(const std::filesystem::path& cwd);

// Where Pi really keeps the sessions of `cwd`: its settings' "sessionDir"
// when usable, else its default folder.
std::filesystem::path pi_session_storage_dir(const std::filesystem::path& cwd);
std::filesystem::path omp_session_storage_dir(const std::filesystem::path& cwd);

}  // namespace util::paths
