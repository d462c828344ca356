#include "index_tree_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstring>

namespace qz_git {

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kChecksumSize = 20;
constexpr size_t kEntryFixedSize = 62;  // stat data, object id, flags
constexpr uint16_t kExtendedFlag = 0x4000;
constexpr uint16_t kNameMask = 0x0fff;

uint32_t be32(std::string_view bytes, size_t at) {
  auto b = [&](size_t i) { return uint32_t(static_cast<unsigned char>(bytes[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

uint16_t be16(std::string_view bytes, size_t at) {
  return uint16_t(static_cast<unsigned char>(bytes[at]) << 8 | static_cast<unsigned char>(bytes[at + 1]));
}

// The offset just past the entry at `at` in an index of `version`, or
// nothing when the entry runs past `end`.
std::optional<size_t> skip_entry(std::string_view file, size_t at, size_t end, uint32_t version) {
  if (end - at < kEntryFixedSize) return std::nullopt;
  uint16_t flags = be16(file, at + kEntryFixedSize - 2);
  size_t name = at + kEntryFixedSize;
  if (version >= 3 && (flags & kExtendedFlag)) name += 2;
  if (name > end) return std::nullopt;
  if (version == 4) {
    // A varint of bytes to drop from the previous path, then the rest of the
    // path up to its NUL.
    while (name < end && (static_cast<unsigned char>(file[name]) & 0x80)) ++name;
    if (++name > end) return std::nullopt;
    const void* nul = std::memchr(file.data() + name, '\0', end - name);
    if (!nul) return std::nullopt;
    return static_cast<const char*>(nul) - file.data() + 1;
  }
  size_t length = flags & kNameMask;
  if (length == kNameMask) {
    const void* nul = std::memchr(file.data() + name, '\0', end - name);
    if (!nul) return std::nullopt;
    length = static_cast<const char*>(nul) - (file.data() + name);
  }
  // Padded with one to eight NULs to a multiple of eight bytes.
  size_t next = at + ((name - at + length + 8) & ~size_t(7));
  if (next > end) return std::nullopt;
  return next;
}

// The root entry of a "TREE" extension: an empty path, "<entries> <subtrees>\n"
// and, when the entry count is not negative, the tree id.
std::optional<git_oid> root_of_tree_extension(std::string_view data, size_t entry_count) {
  if (data.empty() || data[0] != '\0') return std::nullopt;
  size_t newline = data.find('\n', 1);
  if (newline == std::string_view::npos) return std::nullopt;
  std::string_view counts = data.substr(1, newline - 1);
  long long entries = -1;
  auto [end, ec] = std::from_chars(counts.data(), counts.data() + counts.size(), entries);
  if (ec != std::errc() || end == counts.data() || *end != ' ') return std::nullopt;
  if (entries < 0 || static_cast<unsigned long long>(entries) != entry_count) return std::nullopt;
  if (data.size() - (newline + 1) < GIT_OID_RAWSZ) return std::nullopt;
  git_oid oid;
  std::memcpy(oid.id, data.data() + newline + 1, GIT_OID_RAWSZ);
  return oid;
}

// A read-only mapping of a whole file; mapping costs a fraction of reading a
// multi-megabyte index into fresh memory.
class MappedFile {
 public:
  explicit MappedFile(const char* path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      void* data = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (data != MAP_FAILED) {
        data_ = data;
        size_ = size_t(st.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_) ::munmap(data_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

std::optional<git_oid> index_file_root_tree(std::string_view file, size_t entry_count) {
  if (file.size() < kHeaderSize + kChecksumSize || file.substr(0, 4) != "DIRC") return std::nullopt;
  uint32_t version = be32(file, 4);
  if (version < 2 || version > 4) return std::nullopt;
  if (be32(file, 8) != entry_count) return std::nullopt;
  const size_t end = file.size() - kChecksumSize;
  size_t at = kHeaderSize;
  for (size_t i = 0; i < entry_count; ++i) {
    auto next = skip_entry(file, at, end, version);
    if (!next) return std::nullopt;
    at = *next;
  }
  std::optional<git_oid> root;
  while (end - at >= 8) {
    std::string_view signature = file.substr(at, 4);
    size_t size = be32(file, at + 4);
    if (size > end - at - 8) return std::nullopt;
    std::string_view data = file.substr(at + 8, size);
    // A split index keeps entries in another file the library does not read.
    if (signature == "link") return std::nullopt;
    if (signature == "TREE") root = root_of_tree_extension(data, entry_count);
    at += 8 + size;
  }
  return root;
}

std::optional<git_oid> loaded_index_root_tree(git_index* index) {
  const char* path = git_index_path(index);
  const git_oid* loaded = git_index_checksum(index);
  if (!path || !loaded || git_oid_is_zero(loaded)) return std::nullopt;
  MappedFile mapped(path);
  std::string_view file = mapped.bytes();
  if (file.size() < kHeaderSize + kChecksumSize) return std::nullopt;
  // The file may have been replaced since the index was loaded.
  if (std::memcmp(file.data() + file.size() - kChecksumSize, loaded->id, kChecksumSize) != 0) return std::nullopt;
  return index_file_root_tree(file, git_index_entrycount(index));
}

}  // namespace qz_git
