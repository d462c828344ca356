#include "git_types/diff.h"

#include <array>

#include "util/sip_hasher.h"
#include "util/utf8.h"

namespace qz_git_types {
namespace {

constexpr std::array<std::string_view, 4> kFileStatusNames = {"Added", "Modified", "Deleted", "Renamed"};
constexpr std::array<std::string_view, 3> kOriginNames = {"Context", "Addition", "Deletion"};
constexpr std::array<std::string_view, 3> kActionNames = {"Stage", "Unstage", "Revert"};

const std::string* string_field(const util::Json& json, const char* key) {
  auto it = json.find(key);
  return it != json.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

std::optional<uint64_t> unsigned_field(const util::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<uint64_t>();
}

std::optional<uint32_t> u32_field(const util::Json& json, const char* key) {
  auto v = unsigned_field(json, key);
  if (!v || *v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

std::optional<bool> bool_field(const util::Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

}  // namespace

std::string_view to_string(DiffFileStatus s) { return kFileStatusNames[static_cast<size_t>(s)]; }
std::string_view to_string(DiffLineOrigin o) { return kOriginNames[static_cast<size_t>(o)]; }
std::string_view to_string(HunkAction a) { return kActionNames[static_cast<size_t>(a)]; }

std::optional<DiffFileStatus> parse_diff_file_status(std::string_view text) {
  for (size_t i = 0; i < kFileStatusNames.size(); ++i) {
    if (kFileStatusNames[i] == text) return static_cast<DiffFileStatus>(i);
  }
  return std::nullopt;
}

uint64_t fingerprint_diff_entries(const std::vector<DiffEntry>& entries) {
  util::SipHasher13 h;
  for (const auto& [file, hunks] : entries) {
    h.write_path(file.path);
    h.write_u8(static_cast<uint8_t>(file.status));
    h.write_u64(hunks.size());
    for (const DiffHunk& hunk : hunks) {
      h.write_str(hunk.header);
      h.write_u64(hunk.lines.size());
      for (const DiffLine& line : hunk.lines) {
        h.write_u8(static_cast<uint8_t>(line.origin));
        h.write_str(line.content);
      }
    }
  }
  return h.finish();
}

std::string to_debug_string(const DiffMode& mode) {
  if (!mode.is_branch_comparison()) return "WorkingDirectory";
  std::string out = "BranchComparison { base_branch: \"";
  for (char c : mode.base_branch) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out += "\" }";
  return out;
}

util::Result<util::Json> to_json(const DiffFile& file) {
  if (!util::utf8::is_valid(file.path.native())) return util::fail("path is not valid UTF-8");
  util::Json j = util::Json::object();
  j["path"] = file.path.native();
  j["status"] = to_string(file.status);
  return j;
}

util::Json to_json(const DiffLine& line) {
  util::Json j = util::Json::object();
  j["origin"] = to_string(line.origin);
  j["content"] = line.content;
  return j;
}

util::Json to_json(const DiffHunk& hunk) {
  util::Json j = util::Json::object();
  j["header"] = hunk.header;
  j["old_start"] = hunk.old_start;
  j["old_lines"] = hunk.old_lines;
  j["new_start"] = hunk.new_start;
  j["new_lines"] = hunk.new_lines;
  util::Json lines = util::Json::array();
  for (const auto& line : hunk.lines) lines.push_back(to_json(line));
  j["lines"] = std::move(lines);
  return j;
}

util::Result<util::Json> entries_to_json(const std::vector<DiffEntry>& entries) {
  util::Json out = util::Json::array();
  for (const auto& [file, hunks] : entries) {
    util::Json hunk_list = util::Json::array();
    for (const auto& hunk : hunks) hunk_list.push_back(to_json(hunk));
    out.push_back(util::Json::array({QZ_TRY(to_json(file)), std::move(hunk_list)}));
  }
  return out;
}

util::Json to_json(const CommitFile& file) {
  util::Json j = util::Json::object();
  j["file"] = file.file;
  j["additions"] = file.additions;
  j["deletions"] = file.deletions;
  return j;
}

util::Json to_json(const BranchInfo& branch) {
  util::Json j = util::Json::object();
  j["name"] = branch.name;
  j["is_current"] = branch.is_current;
  j["is_remote"] = branch.is_remote;
  return j;
}

util::Json to_json(const DiffMode& mode) {
  if (!mode.is_branch_comparison()) return "WorkingDirectory";
  util::Json inner = util::Json::object();
  inner["base_branch"] = mode.base_branch;
  util::Json j = util::Json::object();
  j["BranchComparison"] = std::move(inner);
  return j;
}

util::Result<DiffFile> diff_file_from_json(const util::Json& json) {
  if (!json.is_object()) return util::fail("diff file must be an object");
  const std::string* path = string_field(json, "path");
  const std::string* status = string_field(json, "status");
  if (!path || !status) return util::fail("diff file needs \"path\" and \"status\"");
  auto s = parse_diff_file_status(*status);
  if (!s) return util::fail("unknown diff file status \"{}\"", *status);
  return DiffFile{*path, *s};
}

util::Result<DiffHunk> diff_hunk_from_json(const util::Json& json) {
  if (!json.is_object()) return util::fail("diff hunk must be an object");
  DiffHunk hunk;
  const std::string* header = string_field(json, "header");
  auto os = u32_field(json, "old_start"), ol = u32_field(json, "old_lines");
  auto ns = u32_field(json, "new_start"), nl = u32_field(json, "new_lines");
  auto lines = json.find("lines");
  if (!header || !os || !ol || !ns || !nl || lines == json.end() || !lines->is_array()) {
    return util::fail("diff hunk is missing a field");
  }
  hunk.header = *header;
  hunk.old_start = *os;
  hunk.old_lines = *ol;
  hunk.new_start = *ns;
  hunk.new_lines = *nl;
  for (const auto& line : *lines) {
    const std::string* origin = line.is_object() ? string_field(line, "origin") : nullptr;
    const std::string* content = line.is_object() ? string_field(line, "content") : nullptr;
    if (!origin || !content) return util::fail("diff line needs \"origin\" and \"content\"");
    DiffLine parsed{*content, DiffLineOrigin::Context};
    if (*origin == "Addition") {
      parsed.origin = DiffLineOrigin::Addition;
    } else if (*origin == "Deletion") {
      parsed.origin = DiffLineOrigin::Deletion;
    } else if (*origin != "Context") {
      return util::fail("unknown diff line origin \"{}\"", *origin);
    }
    hunk.lines.push_back(std::move(parsed));
  }
  return hunk;
}

util::Result<std::vector<DiffEntry>> entries_from_json(const util::Json& json) {
  if (!json.is_array()) return util::fail("diff entries must be an array");
  std::vector<DiffEntry> out;
  for (const auto& item : json) {
    if (!item.is_array() || item.size() != 2 || !item[1].is_array()) {
      return util::fail("a diff entry must be a [file, hunks] pair");
    }
    DiffEntry entry{QZ_TRY(diff_file_from_json(item[0])), {}};
    for (const auto& hunk : item[1]) entry.second.push_back(QZ_TRY(diff_hunk_from_json(hunk)));
    out.push_back(std::move(entry));
  }
  return out;
}

util::Result<CommitFile> commit_file_from_json(const util::Json& json) {
  if (!json.is_object()) return util::fail("commit file must be an object");
  const std::string* file = string_field(json, "file");
  auto additions = unsigned_field(json, "additions"), deletions = unsigned_field(json, "deletions");
  if (!file || !additions || !deletions) return util::fail("commit file needs \"file\", \"additions\", \"deletions\"");
  return CommitFile{*file, DiffFileStatus::Modified, *additions, *deletions};
}

util::Result<BranchInfo> branch_info_from_json(const util::Json& json) {
  if (!json.is_object()) return util::fail("branch must be an object");
  const std::string* name = string_field(json, "name");
  auto current = bool_field(json, "is_current"), remote = bool_field(json, "is_remote");
  if (!name || !current || !remote) return util::fail("branch needs \"name\", \"is_current\", \"is_remote\"");
  return BranchInfo{*name, *current, *remote};
}

util::Result<DiffMode> diff_mode_from_json(const util::Json& json) {
  if (json.is_string() && json.get_ref<const std::string&>() == "WorkingDirectory") {
    return DiffMode::working_directory();
  }
  if (json.is_object() && json.size() == 1) {
    auto it = json.find("BranchComparison");
    if (it != json.end() && it->is_object()) {
      if (const std::string* base = string_field(*it, "base_branch")) return DiffMode::branch_comparison(*base);
    }
  }
  return util::fail("unknown diff mode {}", util::json::to_compact(json));
}

}  // namespace qz_git_types
