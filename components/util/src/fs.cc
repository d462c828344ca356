#include "util/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace util::fs {
namespace stdfs = std::filesystem;
namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::from_errno("write", errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Result<void> sync_dir(const stdfs::path& dir) {
  Fd fd{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (fd.fd < 0) return std::unexpected(Error::from_errno("open folder", errno));
  if (::fsync(fd.fd) != 0) return std::unexpected(Error::from_errno("fsync folder", errno));
  return {};
}

Result<void> write_via_temp(const stdfs::path& path, std::string_view bytes, mode_t mode, std::string& temp) {
  stdfs::path dir = path.has_parent_path() ? path.parent_path() : stdfs::path(".");
  temp = (dir / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  Fd fd{::mkostemp(temp.data(), O_CLOEXEC)};
  if (fd.fd < 0) {
    temp.clear();
    return std::unexpected(Error::from_errno("create temporary file", errno));
  }
  if (::fchmod(fd.fd, mode) != 0) return std::unexpected(Error::from_errno("chmod", errno));
  QZ_TRY(write_all(fd.fd, bytes));
  if (::fsync(fd.fd) != 0) return std::unexpected(Error::from_errno("fsync", errno));
  if (::close(fd.release()) != 0) return std::unexpected(Error::from_errno("close", errno));
  if (::rename(temp.c_str(), path.c_str()) != 0) return std::unexpected(Error::from_errno("rename", errno));
  temp.clear();
  return sync_dir(dir);
}

}  // namespace

Result<void> write_atomic(const stdfs::path& path, std::string_view bytes, WriteOptions options) {
  mode_t mode = 0644;
  if (options.mode) {
    mode = *options.mode;
  } else if (struct stat st; ::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  }
  std::string temp;
  auto result = write_via_temp(path, bytes, mode, temp);
  if (!temp.empty()) ::unlink(temp.c_str());
  return with_context(std::move(result), fmt::format("failed to write {}", path.string()));
}

Result<std::string> read_to_string(const stdfs::path& path) {
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.fd < 0) return std::unexpected(Error::from_errno(fmt::format("failed to open {}", path.string()), errno));
  std::string out;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::from_errno(fmt::format("failed to read {}", path.string()), errno));
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

Result<void> create_dirs(const stdfs::path& path, mode_t mode) {
  std::string partial;
  for (const auto& part : path) {
    if (part.empty()) continue;
    if (!partial.empty() && partial.back() != '/') partial += '/';
    partial += part.string();
    if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) {
      return std::unexpected(Error::from_errno(fmt::format("failed to create folder {}", partial), errno));
    }
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return fail("failed to create folder {}: not a folder", path.string());
  }
  return {};
}

}  // namespace util::fs
