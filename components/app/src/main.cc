// The process entry: the start-up steps that exist so far, in their order.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>

#include "util/log.h"

namespace {

// Many worktrees, watchers and terminals need more descriptors than the
// usual soft limit of 1024.
void raise_open_files_limit() {
  constexpr rlim_t kWanted = 10240;
  rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kWanted) return;
  rlim_t target = limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(kWanted, limit.rlim_max);
  if (target <= limit.rlim_cur) return;
  limit.rlim_cur = target;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) QZ_WARN("failed to raise the open-files limit to {}", target);
}

void init_logging() {
  const char* level = std::getenv("QZ_LOG");
  if (!level) return;
  if (auto parsed = util::log::parse_level(level)) {
    util::log::QzLogger::instance().set_max_level(*parsed);
  }
}

}  // namespace

int main() {
  init_logging();
  raise_open_files_limit();
  QZ_INFO("Velmora starting (pid {})", ::getpid());
  QZ_INFO("no window yet: the platform layer is not built");
  return 0;
}
