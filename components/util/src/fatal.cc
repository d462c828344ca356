#include "util/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

namespace util {
namespace {

std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}

std::function<void(const FatalInfo&)>& hook() {
  static std::function<void(const FatalInfo&)> h;
  return h;
}

void write_to_stderr(const FatalInfo& info) {
  auto line = fmt::format("{}\n  at {}:{}\n", info.message, info.location.file_name(), info.location.line());
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void fatal(std::string_view message, std::source_location location) {
  FatalInfo info{message, location};
  std::function<void(const FatalInfo&)> h;
  {
    std::lock_guard lock(hook_mutex());
    h = hook();
  }
  if (h) {
    h(info);
  } else {
    write_to_stderr(info);
  }
  std::abort();
}

void set_fatal_hook(std::function<void(const FatalInfo&)> h) {
  std::lock_guard lock(hook_mutex());
  hook() = std::move(h);
}

}  // namespace util
