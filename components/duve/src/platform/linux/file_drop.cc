#include "platform/linux/file_drop.h"

#include <utility>

namespace duve::linux_platform {

void FileDrop::begin() { paths_ = {}; }

void FileDrop::file(std::string_view path) {
  if (path.empty()) return;
  paths_.paths.emplace_back(std::string(path));
}

bool FileDrop::complete(Point<Pixels> position, const Send& send) {
  ExternalPaths paths = std::exchange(paths_, {});
  if (paths.paths.empty()) return false;
  if (!send(FileDropEvent{FileDropEvent::Entered{position, std::move(paths)}})) return false;
  files_dragged_ = true;
  (void)send(FileDropEvent{FileDropEvent::Pending{position}});
  bool taken = send(FileDropEvent{FileDropEvent::Submit{position}});
  (void)send(FileDropEvent{FileDropEvent::Exited{}});
  // Once the drop is over no files are being dragged, however it ended.
  files_dragged_ = false;
  return taken;
}

void FileDrop::abandon() {
  paths_ = {};
  files_dragged_ = false;
}

}  // namespace duve::linux_platform
