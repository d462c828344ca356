#pragma once
// The agent targets of one workspace, with their labels and groups.
//
// Local API clients address an agent by its stable target id
// ("terminal:<id>" or "chat:<id>"), by a unique label, or by a named group.
// The workspace rebuilds the entries from its live tabs before answering,
// then resolves labels and groups here. A plain value owned by the workspace
// state and used on the main thread only: no locking, no persistence.
//
//   registry.upsert({.stable_target_id = "terminal:t1", .kind = AgentKind::Terminal});
//   QZ_TRY(registry.set_label("terminal:t1", "reviewer", false));
//   auto target = registry.resolve_label("reviewer");   // "terminal:t1"
//
// Every collection is ordered by bytewise comparison of its keys, so listings
// come out in ascending key order.

#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "agent_registry/api_error.h"

namespace agent_registry {

template <class T = void>
using ApiResult = std::expected<T, ApiError>;

enum class AgentKind { Terminal, Chat };

// One agent target. The registry reads and changes only the id and the
// label; the rest is stored as given and handed back unchanged.
struct AgentRegistryEntry {
  std::string stable_target_id;
  std::optional<std::string> label;
  std::optional<std::string> provider_key;
  std::optional<std::string> model;
  std::optional<std::string> session_id;
  std::optional<std::string> session_path;
  AgentKind kind = AgentKind::Terminal;
  // Whether the agent's terminal is registered with the agent state manager
  // (always set for chats).
  bool session_registered = false;
  // The reasoning effort in use, by its stored name.
  std::optional<std::string> reasoning;

  bool operator==(const AgentRegistryEntry&) const = default;
};

// The name trimmed of white space; an empty name fails with
// "validation_failed" ("agent label cannot be empty" for kind "label").
ApiResult<std::string> normalize_name(std::string name, std::string_view kind);

class AgentRegistry {
 public:
  // Exact, case-sensitive look-up; target ids are never trimmed.
  ApiResult<> ensure_known(std::string_view target) const;

  // Inserts or replaces the entry; its label (or the lack of one) becomes the
  // target's label, taking it away from any other target.
  void upsert(AgentRegistryEntry entry);
  // Removes the target, its label, its group memberships and its stop mark.
  std::optional<AgentRegistryEntry> remove(std::string_view target);

  ApiResult<> set_label(std::string_view target, std::string label, bool replace);
  ApiResult<> clear_label(std::string_view target);
  ApiResult<std::string> resolve_label(std::string label) const;

  ApiResult<std::vector<std::string>> resolve_group(std::string group) const;
  ApiResult<> delete_group(std::string group);
  // Known targets only, first occurrences kept in the given order.
  ApiResult<std::vector<std::string>> validated_member_list(std::vector<std::string> members) const;

  // Unknown targets are ignored.
  void mark_should_stop(std::string_view target);

  // Readable by the owner; `groups` and `should_stop` are also written by it
  // directly (group creation after `normalize_name` and
  // `validated_member_list`, clearing a stop mark on a new prompt).
  const std::map<std::string, AgentRegistryEntry, std::less<>>& entries() const { return entries_; }
  const std::map<std::string, std::string, std::less<>>& labels() const { return labels_; }
  std::map<std::string, std::vector<std::string>, std::less<>>& groups() { return groups_; }
  const std::map<std::string, std::vector<std::string>, std::less<>>& groups() const { return groups_; }
  std::set<std::string, std::less<>>& should_stop() { return should_stop_; }
  const std::set<std::string, std::less<>>& should_stop() const { return should_stop_; }

 private:
  void drop_label_of(std::string_view target);

  std::map<std::string, AgentRegistryEntry, std::less<>> entries_;
  // Invariant: holds L for T exactly when the entry of T carries label L.
  std::map<std::string, std::string, std::less<>> labels_;
  std::map<std::string, std::vector<std::string>, std::less<>> groups_;
  std::set<std::string, std::less<>> should_stop_;
};

}  // namespace agent_registry
