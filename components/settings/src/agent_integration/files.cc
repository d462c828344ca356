#include "agent_integration/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/fs.h"

namespace qz_settings::shell_hooks {
namespace fs = std::filesystem;
namespace {

util::Error os_error(std::string_view what, const fs::path& path, int err) {
  return util::Error::from_errno(fmt::format("failed to {} {}", what, path.string()), err);
}

// Temporary file, exact mode, rename. No fsync: every file is rewritten at
// each start, and the rename alone keeps running agents from reading half a
// script.
util::Result<void> replace_file(const fs::path& path, std::string_view text, mode_t mode) {
  fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string temp = (dir / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error("create a temporary file for", path, errno));
  auto fail_with = [&](std::string_view what, int err) -> util::Result<void> {
    ::close(fd);
    ::unlink(temp.c_str());
    return std::unexpected(os_error(what, path, err));
  };
  if (::fchmod(fd, mode) != 0) return fail_with("set the mode of", errno);
  for (std::string_view rest = text; !rest.empty();) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_with("write", errno);
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(os_error("write", path, err));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(os_error("replace", path, err));
  }
  return {};
}

}  // namespace

util::Result<void> make_private_dir(const fs::path& dir) {
  QZ_TRY(util::fs::create_dirs(dir, kDirMode));
  if (::chmod(dir.c_str(), kDirMode) != 0) return std::unexpected(os_error("set the mode of", dir, errno));
  return {};
}

util::Result<void> write_file(const fs::path& path, std::string_view text, mode_t mode) {
  return replace_file(path, text, mode);
}

util::Result<void> update_user_file(const fs::path& path, std::string_view text) {
  std::error_code ec;
  fs::path target = path;
  // Follow the user's symlinks so that the link stays a link.
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
    fs::path next = fs::read_symlink(target, ec);
    if (ec) return std::unexpected(os_error("follow", target, ec.value()));
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  mode_t mode = kDataMode;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    auto current = util::fs::read_to_string(target);
    if (!current) return std::unexpected(current.error());
    if (*current == text) return {};
  } else if (errno != ENOENT) {
    return std::unexpected(os_error("inspect", target, errno));
  }
  return replace_file(target, text, mode);
}

util::Result<FileCheck> check_file(const fs::path& path, std::string_view expected, bool executable) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return FileCheck::Stale;
    return std::unexpected(os_error("open", path, errno));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return std::unexpected(os_error("inspect", path, err));
  }
  std::string text;
  if (static_cast<size_t>(st.st_size) == expected.size()) {
    text.resize(expected.size() + 1);
    size_t got = 0;
    while (got < text.size()) {
      ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        int err = errno;
        ::close(fd);
        return std::unexpected(os_error("read", path, err));
      }
      got += static_cast<size_t>(n);
    }
    text.resize(got);
  }
  ::close(fd);
  if (text.size() != expected.size() || text != expected) return FileCheck::Stale;
  if (executable && (st.st_mode & 0111) == 0) return FileCheck::Stale;
  return FileCheck::Fresh;
}

}  // namespace qz_settings::shell_hooks
