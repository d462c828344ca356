#include "git_types/status.h"

#include <algorithm>
#include <array>
#include <vector>

#include "util/sip_hasher.h"
#include "util/utf8.h"

namespace qz_git_types {
namespace {

constexpr std::array<std::string_view, 5> kStagedNames = {"None", "Added", "Modified", "Deleted", "Renamed"};
constexpr std::array<std::string_view, 4> kWorkingNames = {"None", "Modified", "Deleted", "Untracked"};

template <class E, size_t N>
std::optional<E> parse_name(const std::array<std::string_view, N>& names, std::string_view text) {
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view to_string(StagedStatus s) { return kStagedNames[static_cast<size_t>(s)]; }
std::string_view to_string(WorkingStatus s) { return kWorkingNames[static_cast<size_t>(s)]; }

std::optional<StagedStatus> parse_staged_status(std::string_view text) {
  return parse_name<StagedStatus>(kStagedNames, text);
}
std::optional<WorkingStatus> parse_working_status(std::string_view text) {
  return parse_name<WorkingStatus>(kWorkingNames, text);
}

std::strong_ordering FileStatus::operator<=>(const FileStatus& other) const {
  int c = path.compare(other.path);
  if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  if (auto s = staged <=> other.staged; s != 0) return s;
  return working <=> other.working;
}

uint64_t fingerprint_file_statuses(std::span<const FileStatus> statuses) {
  std::vector<const FileStatus*> sorted;
  sorted.reserve(statuses.size());
  for (const auto& s : statuses) sorted.push_back(&s);
  std::sort(sorted.begin(), sorted.end(), [](const FileStatus* a, const FileStatus* b) { return *a < *b; });
  util::SipHasher13 h;
  h.write_u64(sorted.size());
  for (const FileStatus* s : sorted) {
    h.write_path(s->path);
    h.write_u64(static_cast<uint64_t>(s->staged));
    h.write_u64(static_cast<uint64_t>(s->working));
  }
  return h.finish();
}

util::Result<util::Json> to_json(const FileStatus& status) {
  const std::string& path = status.path.native();
  if (!util::utf8::is_valid(path)) return util::fail("path is not valid UTF-8: {}", util::utf8::to_valid(path));
  util::Json j = util::Json::object();
  j["path"] = path;
  j["staged"] = to_string(status.staged);
  j["working"] = to_string(status.working);
  return j;
}

util::Result<FileStatus> file_status_from_json(const util::Json& json) {
  if (!json.is_object()) return util::fail("file status must be an object");
  auto text = [&](const char* key) -> const std::string* {
    auto it = json.find(key);
    return it != json.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  const std::string* path = text("path");
  const std::string* staged = text("staged");
  const std::string* working = text("working");
  if (!path || !staged || !working) return util::fail("file status needs \"path\", \"staged\" and \"working\"");
  auto s = parse_staged_status(*staged);
  if (!s) return util::fail("unknown staged status \"{}\"", *staged);
  auto w = parse_working_status(*working);
  if (!w) return util::fail("unknown working status \"{}\"", *working);
  return FileStatus{*path, *s, *w};
}

}  // namespace qz_git_types
