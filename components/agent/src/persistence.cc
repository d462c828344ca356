#include "agent/persistence.h"

#include "json_bounded.h"
#include "util/json.h"
#include "util/utf8.h"

namespace qz_agent {
namespace {

using util::Json;

util::Result<std::optional<NotificationAttention>> attention_from_json(const Json& value) {
  if (value.is_null()) return std::nullopt;
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    name = value.begin().key();
  } else {
    return util::fail("invalid type for `attention`");
  }
  auto attention = attention_from_name(name);
  if (!attention) {
    return util::fail("unknown variant `{}`, expected one of `Completion`, `ApprovalRequired`, "
                      "`UserInputRequired`, `PlanModePrompt`",
                      name);
  }
  return attention;
}

util::Result<PersistedNotificationEntry> entry_from_json(const Json& value) {
  const Json* path = nullptr;
  const Json* attention = nullptr;
  const Json* unseen = nullptr;
  if (value.is_array()) {
    if (value.empty() || value.size() > 3) return util::fail("invalid length {}, expected 1 to 3 elements", value.size());
    path = &value[0];
    if (value.size() > 1) attention = &value[1];
    if (value.size() > 2) unseen = &value[2];
  } else if (value.is_object()) {
    auto find = [&](const char* key) -> const Json* {
      auto it = value.find(key);
      return it == value.end() ? nullptr : &*it;
    };
    path = find("worktree_path");
    attention = find("attention");
    unseen = find("finished_unseen");
    if (!path) return util::fail("missing field `worktree_path`");
  } else {
    return util::fail("invalid type: expected a notification entry");
  }
  PersistedNotificationEntry entry;
  if (!path->is_string()) return util::fail("invalid type for `worktree_path`: expected a string");
  entry.worktree_path = path->get<std::string>();
  if (attention) entry.attention = QZ_TRY(attention_from_json(*attention));
  if (unseen) {
    if (!unseen->is_boolean()) return util::fail("invalid type for `finished_unseen`: expected a boolean");
    entry.finished_unseen = unseen->get<bool>();
  }
  return entry;
}

}  // namespace

util::Result<PersistedNotifications> parse_persisted_notifications(std::string_view text) {
  Json document = QZ_TRY(parse_json_bounded(text, {.reject_duplicate_keys = true}));
  const Json* entries = nullptr;
  if (document.is_object()) {
    auto it = document.find("entries");
    if (it == document.end()) return util::fail("missing field `entries`");
    entries = &*it;
  } else if (document.is_array()) {
    if (document.size() != 1) return util::fail("invalid length {}, expected 1 element", document.size());
    entries = &document[0];
  } else {
    return util::fail("invalid type: expected a notifications document");
  }
  if (!entries->is_array()) return util::fail("invalid type for `entries`: expected a sequence");
  PersistedNotifications out;
  for (const Json& entry : *entries) out.entries.push_back(QZ_TRY(entry_from_json(entry)));
  return out;
}

util::Result<std::string> serialize_persisted_notifications(const PersistedNotifications& document) {
  Json entries = Json::array();
  for (const PersistedNotificationEntry& e : document.entries) {
    if (!util::utf8::is_valid(e.worktree_path)) return util::fail("path contains invalid UTF-8 characters");
    Json entry = Json::object();
    entry["worktree_path"] = e.worktree_path;
    entry["attention"] = e.attention ? Json(std::string(attention_name(*e.attention))) : Json(nullptr);
    entry["finished_unseen"] = e.finished_unseen;
    entries.push_back(std::move(entry));
  }
  Json root = Json::object();
  root["entries"] = std::move(entries);
  return util::json::to_pretty(root);
}

}  // namespace qz_agent
