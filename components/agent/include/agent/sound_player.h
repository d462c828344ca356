#pragma once
// Plays notification sounds through the desktop's sound player.
//
// Each sound has a name in the freedesktop sound theme ("complete",
// "message-new-instant", ...); its file is looked up in the sound folders
// (~/.local/share/sounds, then the system's) and played with `paplay`, else
// `canberra-gtk-play`, whichever is installed. Plays never wait and never
// queue behind each other; a thread of the player's own reaps the finished
// players (and stops any still running when the player is destroyed).
//
//   SoundPlayer player;
//   player.play(NotificationSound::Glass);

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/types.h"

namespace qz_agent {

// The name shown for a sound ("Blow" for `default`, "Glass", ...).
std::string_view system_sound_name(NotificationSound sound);
// Its name in the freedesktop sound theme.
std::string_view sound_theme_name(NotificationSound sound);

struct SoundPlayerOptions {
  // Where players are looked for; the process's PATH when empty.
  std::string path;
  // Where sound files are looked for; the XDG data folders when empty.
  std::vector<std::filesystem::path> sound_dirs;
  // At most this many players run at once; further plays are dropped.
  size_t max_running = 8;
};

class SoundPlayer {
 public:
  explicit SoundPlayer(SoundPlayerOptions options = {});
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  // Starts playing and returns at once; failures go to standard error.
  void play(NotificationSound sound);

  // The sound file of a theme name, if one is installed.
  std::optional<std::filesystem::path> find_sound_file(std::string_view theme_name) const;

  // Players started and not yet reaped.
  size_t running() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qz_agent
