#include "agent/sound_player.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "report.h"
#include "util/paths.h"
#include "util/process.h"

namespace qz_agent {
namespace fs = std::filesystem;

std::string_view system_sound_name(NotificationSound sound) {
  static constexpr std::string_view kNames[] = {"Blow", "Basso", "Blow",  "Bottle", "Frog",      "Funk", "Glass", "Hero",
                                                "Morse", "Ping", "Pop", "Purr", "Sosumi", "Submarine", "Tink"};
  return kNames[static_cast<size_t>(sound)];
}

std::string_view sound_theme_name(NotificationSound sound) {
  static constexpr std::string_view kNames[] = {
      "complete",          // default (Blow)
      "dialog-warning",    // Basso
      "complete",          // Blow
      "bell",              // Bottle
      "message",           // Frog
      "window-attention",  // Funk
      "message-new-instant",  // Glass
      "service-login",     // Hero
      "phone-outgoing-busy",  // Morse
      "dialog-information",   // Ping
      "device-added",      // Pop
      "power-plug",        // Purr
      "suspend-error",     // Sosumi
      "network-connectivity-established",  // Submarine
      "audio-volume-change",               // Tink
  };
  return kNames[static_cast<size_t>(sound)];
}

namespace {

constexpr std::string_view kFallbackSound = "dialog-information";

std::vector<fs::path> default_sound_dirs() {
  std::vector<fs::path> dirs;
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && *data_home) {
    dirs.push_back(fs::path(data_home) / "sounds");
  } else if (auto home = util::paths::try_home_dir()) {
    dirs.push_back(*home / ".local/share/sounds");
  }
  std::string data_dirs = "/usr/local/share:/usr/share";
  if (const char* env = std::getenv("XDG_DATA_DIRS"); env && *env) data_dirs = env;
  size_t start = 0;
  while (start <= data_dirs.size()) {
    size_t colon = data_dirs.find(':', start);
    std::string dir = data_dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty()) dirs.push_back(fs::path(dir) / "sounds");
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return dirs;
}

}  // namespace

struct SoundPlayer::Impl {
  SoundPlayerOptions options;
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  mutable std::mutex mutex;
  std::deque<util::process::Command> queued;
  std::vector<util::process::Child> children;  // on the reaper thread only
  size_t running = 0;
  bool stopping = false;
  std::thread reaper;

  void loop() {
    for (;;) {
      std::vector<pollfd> fds{{wake, POLLIN, 0}};
      for (const auto& child : children) fds.push_back({child.exit_fd(), POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
      uint64_t value;
      (void)!read(wake, &value, sizeof value);
      // Reap the players that ended.
      for (size_t i = children.size(); i-- > 0;) {
        if (fds[i + 1].revents == 0) continue;
        (void)children[i].wait(std::chrono::milliseconds(0));
        children.erase(children.begin() + static_cast<long>(i));
      }
      std::deque<util::process::Command> start;
      {
        std::lock_guard lock(mutex);
        if (stopping) return;  // dropping the children stops and reaps them
        start.swap(queued);
      }
      for (util::process::Command& command : start) {
        auto child = util::process::spawn(command);
        if (!child) {
          report_problem("[notification] Failed to play sound {}: {}", command.args.empty() ? "" : command.args.back(),
                         child.error());
          continue;
        }
        children.push_back(std::move(*child));
      }
      std::lock_guard lock(mutex);
      running = children.size() + queued.size();
    }
  }

  std::optional<util::process::Command> command_for(std::string_view theme_name, const SoundPlayer& owner) const {
    const std::string path = options.path.empty() ? (std::getenv("PATH") ? std::getenv("PATH") : "") : options.path;
    auto file = owner.find_sound_file(theme_name);
    if (!file) file = owner.find_sound_file(kFallbackSound);
    auto paplay = util::process::find_program("paplay", path);
    auto canberra = util::process::find_program("canberra-gtk-play", path);
    std::optional<util::process::Command> command;
    if (file && paplay) {
      command = util::process::Command(paplay->string(), {file->string()});
    } else if (canberra) {
      command = util::process::Command(canberra->string(), {file ? "--file=" + file->string() : "--id=" + std::string(theme_name)});
    }
    if (command) {
      command->stdout_mode = util::process::Stdio::Null;
      command->stderr_mode = util::process::Stdio::Null;
    }
    return command;
  }
};

SoundPlayer::SoundPlayer(SoundPlayerOptions options) : impl_(std::make_unique<Impl>()) {
  if (options.sound_dirs.empty()) options.sound_dirs = default_sound_dirs();
  impl_->options = std::move(options);
  impl_->reaper = std::thread([impl = impl_.get()] { impl->loop(); });
}

SoundPlayer::~SoundPlayer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  uint64_t one = 1;
  (void)!write(impl_->wake, &one, sizeof one);
  impl_->reaper.join();
  impl_->children.clear();
  close(impl_->wake);
}

std::optional<fs::path> SoundPlayer::find_sound_file(std::string_view theme_name) const {
  for (const fs::path& dir : impl_->options.sound_dirs) {
    for (const char* theme : {"freedesktop/stereo", ""}) {
      for (const char* ext : {".oga", ".ogg", ".wav"}) {
        fs::path candidate = dir / theme / (std::string(theme_name) + ext);
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
      }
    }
  }
  return std::nullopt;
}

void SoundPlayer::play(NotificationSound sound) {
  auto command = impl_->command_for(sound_theme_name(sound), *this);
  if (!command) {
    report_problem("[notification] Failed to play sound {}: no sound player (paplay or canberra-gtk-play) found",
                   system_sound_name(sound));
    return;
  }
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->running >= impl_->options.max_running) return;
    impl_->queued.push_back(std::move(*command));
    ++impl_->running;
  }
  uint64_t one = 1;
  (void)!write(impl_->wake, &one, sizeof one);
}

size_t SoundPlayer::running() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->running;
}

}  // namespace qz_agent
