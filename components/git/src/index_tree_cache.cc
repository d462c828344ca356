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

constexpr int kMaxDepth = 1000;

// One entry of a "TREE" extension and, recursively, its subtrees: the path
// component, "<entries> <subtrees>\n" and, when the entry count is not
// negative, the tree id. Advances `data` past what it read.
std::optional<CachedTree> parse_cached_tree(std::string_view& data, int depth) {
  if (depth > kMaxDepth) return std::nullopt;
  size_t nul = data.find('\0');
  size_t newline = nul == std::string_view::npos ? nul : data.find('\n', nul);
  if (newline == std::string_view::npos) return std::nullopt;
  CachedTree node;
  node.name = std::string(data.substr(0, nul));
  std::string_view counts = data.substr(nul + 1, newline - nul - 1);
  long long subtrees = 0;
  auto [mid, ec] = std::from_chars(counts.data(), counts.data() + counts.size(), node.entries);
  if (ec != std::errc() || mid == counts.data() || mid == counts.data() + counts.size() || *mid != ' ') {
    return std::nullopt;
  }
  auto [last, ec2] = std::from_chars(mid + 1, counts.data() + counts.size(), subtrees);
  if (ec2 != std::errc() || last != counts.data() + counts.size() || subtrees < 0) return std::nullopt;
  data.remove_prefix(newline + 1);
  if (node.entries >= 0) {
    if (data.size() < GIT_OID_RAWSZ) return std::nullopt;
    git_oid oid;
    std::memcpy(oid.id, data.data(), GIT_OID_RAWSZ);
    node.oid = oid;
    data.remove_prefix(GIT_OID_RAWSZ);
  }
  for (long long i = 0; i < subtrees; ++i) {
    auto child = parse_cached_tree(data, depth + 1);
    if (!child) return std::nullopt;
    node.children.push_back(std::move(*child));
  }
  return node;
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

std::optional<CachedTree> index_file_tree_cache(std::string_view file, size_t entry_count) {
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
  std::optional<CachedTree> root;
  while (end - at >= 8) {
    std::string_view signature = file.substr(at, 4);
    size_t size = be32(file, at + 4);
    if (size > end - at - 8) return std::nullopt;
    std::string_view data = file.substr(at + 8, size);
    // A split index keeps entries in another file the library does not read.
    if (signature == "link") return std::nullopt;
    if (signature == "TREE") {
      root = parse_cached_tree(data, 0);
      if (!root || !root->name.empty()) return std::nullopt;
    }
    at += 8 + size;
  }
  return root;
}

std::optional<CachedTree> loaded_index_tree_cache(git_index* index) {
  const char* path = git_index_path(index);
  const git_oid* loaded = git_index_checksum(index);
  if (!path || !loaded || git_oid_is_zero(loaded)) return std::nullopt;
  MappedFile mapped(path);
  std::string_view file = mapped.bytes();
  if (file.size() < kHeaderSize + kChecksumSize) return std::nullopt;
  // The file may have been replaced since the index was loaded.
  if (std::memcmp(file.data() + file.size() - kChecksumSize, loaded->id, kChecksumSize) != 0) return std::nullopt;
  return index_file_tree_cache(file, git_index_entrycount(index));
}

}  // namespace qz_git
