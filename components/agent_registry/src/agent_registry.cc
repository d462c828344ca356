#include "agent_registry/agent_registry.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/utf8.h"

namespace agent_registry {
namespace {

std::unexpected<ApiError> api_fail(std::string code, std::string message) {
  return std::unexpected(ApiError{std::move(code), std::move(message)});
}

}  // namespace

ApiResult<std::string> normalize_name(std::string name, std::string_view kind) {
  std::string_view trimmed = util::utf8::trim_whitespace(name);
  if (trimmed.empty()) return api_fail("validation_failed", fmt::format("agent {} cannot be empty", kind));
  return std::string(trimmed);
}

ApiResult<> AgentRegistry::ensure_known(std::string_view target) const {
  if (!entries_.contains(target)) return api_fail("not_found", fmt::format("agent target '{}' not found", target));
  return {};
}

void AgentRegistry::drop_label_of(std::string_view target) {
  auto it = entries_.find(target);
  if (it == entries_.end() || !it->second.label) return;
  labels_.erase(*it->second.label);
  it->second.label.reset();
}

void AgentRegistry::upsert(AgentRegistryEntry entry) {
  const std::string& target = entry.stable_target_id;
  if (entry.label) {
    auto holder = labels_.find(*entry.label);
    if (holder != labels_.end() && holder->second != target) drop_label_of(std::string(holder->second));
  }
  drop_label_of(target);
  if (entry.label) labels_.insert_or_assign(*entry.label, target);
  std::string key = target;
  entries_.insert_or_assign(std::move(key), std::move(entry));
}

std::optional<AgentRegistryEntry> AgentRegistry::remove(std::string_view target) {
  auto it = entries_.find(target);
  if (it == entries_.end()) return std::nullopt;
  AgentRegistryEntry removed = std::move(it->second);
  entries_.erase(it);
  if (removed.label) labels_.erase(*removed.label);
  for (auto& [name, members] : groups_) std::erase(members, target);
  if (auto stop = should_stop_.find(target); stop != should_stop_.end()) should_stop_.erase(stop);
  return removed;
}

ApiResult<> AgentRegistry::set_label(std::string_view target, std::string label, bool replace) {
  if (auto known = ensure_known(target); !known) return known;
  auto normalized = normalize_name(std::move(label), "label");
  if (!normalized) return std::unexpected(std::move(normalized).error());
  auto holder = labels_.find(*normalized);
  if (holder != labels_.end() && holder->second != target) {
    if (!replace) return api_fail("conflict", fmt::format("agent label '{}' is already assigned", *normalized));
    drop_label_of(std::string(holder->second));
  }
  drop_label_of(target);
  entries_.find(target)->second.label = *normalized;
  labels_.insert_or_assign(*normalized, std::string(target));
  return {};
}

ApiResult<> AgentRegistry::clear_label(std::string_view target) {
  if (auto known = ensure_known(target); !known) return known;
  drop_label_of(target);
  return {};
}

ApiResult<std::string> AgentRegistry::resolve_label(std::string label) const {
  auto normalized = normalize_name(std::move(label), "label");
  if (!normalized) return std::unexpected(std::move(normalized).error());
  auto it = labels_.find(*normalized);
  if (it == labels_.end()) return api_fail("not_found", fmt::format("agent label '{}' not found", *normalized));
  return it->second;
}

ApiResult<std::vector<std::string>> AgentRegistry::resolve_group(std::string group) const {
  auto normalized = normalize_name(std::move(group), "group");
  if (!normalized) return std::unexpected(std::move(normalized).error());
  auto it = groups_.find(*normalized);
  if (it == groups_.end()) return api_fail("not_found", fmt::format("agent group '{}' not found", *normalized));
  for (const std::string& member : it->second) {
    if (auto known = ensure_known(member); !known) return std::unexpected(std::move(known).error());
  }
  return it->second;
}

ApiResult<> AgentRegistry::delete_group(std::string group) {
  auto normalized = normalize_name(std::move(group), "group");
  if (!normalized) return std::unexpected(std::move(normalized).error());
  auto it = groups_.find(*normalized);
  if (it == groups_.end()) return api_fail("not_found", fmt::format("agent group '{}' not found", *normalized));
  groups_.erase(it);
  return {};
}

ApiResult<std::vector<std::string>> AgentRegistry::validated_member_list(std::vector<std::string> members) const {
  std::vector<std::string> kept;
  kept.reserve(members.size());
  for (std::string& member : members) {
    if (auto known = ensure_known(member); !known) return std::unexpected(std::move(known).error());
    if (std::find(kept.begin(), kept.end(), member) == kept.end()) kept.push_back(std::move(member));
  }
  return kept;
}

void AgentRegistry::mark_should_stop(std::string_view target) {
  if (entries_.contains(target)) should_stop_.emplace(target);
}

}  // namespace agent_registry
