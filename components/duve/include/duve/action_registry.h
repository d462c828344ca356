#pragma once
// `ActionRegistry`: every registered action type, by name and by identity.
//
// Built once from the process-wide registration list (the application object
// builds it at construction) and read-only afterwards; the application and
// every window's dispatch tree share it through a `std::shared_ptr`. It turns
// text into actions (the user key map, the command palette) and identities
// back into names. Main thread only.
//
//   auto registry = std::make_shared<const duve::ActionRegistry>();
//   auto action = registry->build_action("zoz::NoAction");

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "duve/action.h"
#include "util/error.h"
#include "util/json.h"

namespace duve {

class ActionRegistry {
 public:
  // Every registration of the process-wide list.
  ActionRegistry();
  // Exactly the given records, in order (tests and tools).
  explicit ActionRegistry(std::span<const ActionTypeRecord* const> records);

  ActionRegistry(const ActionRegistry&) = delete;
  ActionRegistry& operator=(const ActionRegistry&) = delete;

  // Builds the action registered under `name` (or under a deprecated alias of
  // it) from `data`; no data means an empty JSON object.
  std::expected<BoxedAction, ActionBuildError> build_action(std::string_view name,
                                                            std::optional<util::Json> data = std::nullopt) const;
  // A value of the given type built without data.
  util::Result<BoxedAction> build_action_for_type(ActionTypeId type) const;

  // The registered name of a type, when the type is registered.
  std::optional<std::string_view> name_for_type(ActionTypeId type) const;
  // Every name and alias in the order they were added: each type's aliases,
  // then its name.
  std::span<const std::string_view> all_action_names() const { return all_names_; }
  // alias → the name it stands for.
  const std::unordered_map<std::string_view, std::string_view>& deprecated_aliases() const { return aliases_; }
  const std::unordered_map<std::string_view, std::string_view>& deprecation_messages() const {
    return deprecation_messages_;
  }
  const std::unordered_map<std::string_view, std::string_view>& documentation() const { return documentation_; }
  std::optional<util::Json> action_json_schema(std::string_view name) const;

 private:
  void insert(const ActionTypeRecord& record);

  std::unordered_map<std::string_view, const ActionTypeRecord*> by_name_;
  std::unordered_map<ActionTypeId, std::string_view> names_by_type_;
  std::vector<std::string_view> all_names_;
  std::unordered_map<std::string_view, std::string_view> aliases_;
  std::unordered_map<std::string_view, std::string_view> deprecation_messages_;
  std::unordered_map<std::string_view, std::string_view> documentation_;
};

}  // namespace duve
