#include "duve/action_registry.h"

#include <fmt/format.h>

#include "util/fatal.h"

namespace duve {

ActionRegistry::ActionRegistry() {
  for (const ActionRegistration* entry = ActionRegistration::head(); entry; entry = entry->next()) {
    insert(entry->record());
  }
}

ActionRegistry::ActionRegistry(std::span<const ActionTypeRecord* const> records) {
  for (const ActionTypeRecord* record : records) insert(*record);
}

void ActionRegistry::insert(const ActionTypeRecord& record) {
  // Two types (or aliases) under one name is a mistake of the build itself;
  // no input of the running program can get here.
  if (!by_name_.emplace(record.name, &record).second) {
    util::fatal(
        fmt::format("Action with name `{}` is already registered (possibly as the deprecated alias of "
                    "another action)",
                    record.name));
  }
  for (std::string_view alias : record.deprecated_aliases) {
    if (!by_name_.emplace(alias, &record).second) {
      util::fatal(
          fmt::format("Action with name `{}` is already registered; `{}` is declared as a deprecated alias "
                      "of action `{}`",
                      alias, alias, record.name));
    }
    aliases_.emplace(alias, record.name);
    all_names_.push_back(alias);
  }
  names_by_type_.insert_or_assign(record.type_id(), record.name);
  all_names_.push_back(record.name);
  if (record.deprecation_message) deprecation_messages_.emplace(record.name, *record.deprecation_message);
  if (record.documentation) documentation_.emplace(record.name, *record.documentation);
}

std::expected<BoxedAction, ActionBuildError> ActionRegistry::build_action(std::string_view name,
                                                                          std::optional<util::Json> data) const {
  auto found = by_name_.find(name);
  if (found == by_name_.end()) return std::unexpected(ActionBuildError::not_found(std::string(name)));
  auto built = found->second->build(data ? *data : util::Json::object());
  if (!built) return std::unexpected(ActionBuildError::build_error(std::string(name), std::move(built).error()));
  return std::move(*built);
}

util::Result<BoxedAction> ActionRegistry::build_action_for_type(ActionTypeId type) const {
  auto name = name_for_type(type);
  if (!name) return util::fail("no action type registered for {}", type.debug_string());
  auto built = build_action(*name);
  if (!built) return util::fail(built.error().to_error());
  return std::move(*built);
}

std::optional<std::string_view> ActionRegistry::name_for_type(ActionTypeId type) const {
  auto found = names_by_type_.find(type);
  if (found == names_by_type_.end()) return std::nullopt;
  return found->second;
}

std::optional<util::Json> ActionRegistry::action_json_schema(std::string_view name) const {
  auto found = by_name_.find(name);
  if (found == by_name_.end()) return std::nullopt;
  return found->second->json_schema();
}

}  // namespace duve
