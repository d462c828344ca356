#pragma once
// Actions: small typed command values (copy the selection, open settings)
// that key bindings produce and that views and the application handle.
//
// Every action type has a unique name "namespace::TypeName". The name lets
// text refer to an action: the user key map and the command palette name
// actions, and the `ActionRegistry` builds the value from the name and
// optional JSON data.
//
// Declaring an action type (in a header):
//
//   namespace workspace {
//   DUVE_ACTION(NewTerminal);                       // carries no data
//   struct OpenPath final : duve::DataAction<OpenPath> {
//     static const duve::ActionTypeRecord kActionType;
//     std::string path;
//     bool operator==(const OpenPath&) const = default;
//   };
//   }
//
// and registering it (in exactly one .cc file of the same library):
//
//   DUVE_REGISTER_ACTION(workspace::NewTerminal, "workspace::NewTerminal");
//   DUVE_REGISTER_ACTION(workspace::OpenPath, "workspace::OpenPath",
//                        .documentation = "Opens a path in the workspace.");
//
// The registration defines the type's record next to a static object that
// puts the record on the process-wide list before `main` runs. A type's
// identity is the address of that record, so any code that uses the type
// (constructs it, listens for it, binds it) references the object file that
// registers it: the linker cannot drop a registration out of a static library
// while the type is in use. Registries read the list when they are built.
//
// Action values are main-thread objects; records and the list are immutable
// once registered and may be read anywhere.

#include <compare>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/error.h"
#include "util/json.h"

namespace duve {

struct ActionTypeRecord;

// The identity of an action type: equal for all values of one type,
// hashable, and totally ordered (by name, so orders are the same every run).
class ActionTypeId {
 public:
  constexpr explicit ActionTypeId(const ActionTypeRecord* record) : record_(record) {}

  const ActionTypeRecord& record() const { return *record_; }
  std::string_view name() const;
  // "ActionTypeId(workspace::NewTerminal)".
  std::string debug_string() const;

  friend bool operator==(ActionTypeId a, ActionTypeId b) { return a.record_ == b.record_; }
  friend std::strong_ordering operator<=>(ActionTypeId a, ActionTypeId b);

  size_t hash() const { return std::hash<const void*>{}(record_); }

 private:
  const ActionTypeRecord* record_;
};

class Action;
using BoxedAction = std::unique_ptr<Action>;

// A type's operations that belong to the type rather than to a value.
using ActionBuildFn = util::Result<BoxedAction> (*)(const util::Json& data);
using ActionJsonSchemaFn = std::optional<util::Json> (*)();

// What the registry knows of one action type.
struct ActionTypeRecord {
  std::string_view name;
  ActionBuildFn build = nullptr;
  ActionJsonSchemaFn json_schema = nullptr;
  // Older names that must still build this type.
  std::span<const std::string_view> deprecated_aliases;
  std::optional<std::string_view> deprecation_message;
  std::optional<std::string_view> documentation;

  ActionTypeId type_id() const { return ActionTypeId(this); }
};

inline std::string_view ActionTypeId::name() const { return record_->name; }

// An action value, always held as an owned `BoxedAction`.
class Action {
 public:
  virtual ~Action() = default;

  virtual ActionTypeId type_id() const = 0;
  virtual BoxedAction boxed_clone() const = 0;
  // Same type and, for a type that carries data, equal data.
  virtual bool partial_eq(const Action& other) const = 0;
  // The type's registered name.
  virtual std::string_view name() const = 0;

  template <class T>
  bool is() const {
    return type_id() == T::action_type_id();
  }
  template <class T>
  const T* as() const {
    return is<T>() ? static_cast<const T*>(this) : nullptr;
  }

 protected:
  Action() = default;
  Action(const Action&) = default;
  Action& operator=(const Action&) = default;
};

// The shared implementation of every action type `T` (which declares
// `static const ActionTypeRecord kActionType;`). Use `UnitAction` for types
// without data and `DataAction` for types with data; the latter compare their
// data with `T::operator==` and cannot be built from JSON.
template <class T, bool kHasData>
class ActionBase : public Action {
 public:
  static ActionTypeId action_type_id() { return T::kActionType.type_id(); }

  ActionTypeId type_id() const final { return action_type_id(); }
  BoxedAction boxed_clone() const final { return std::make_unique<T>(static_cast<const T&>(*this)); }
  bool partial_eq(const Action& other) const final {
    if (other.type_id() != type_id()) return false;
    if constexpr (kHasData) {
      static_assert(std::equality_comparable<T>, "an action type with data needs operator==");
      return static_cast<const T&>(*this) == static_cast<const T&>(other);
    } else {
      return true;
    }
  }
  std::string_view name() const final { return T::kActionType.name; }

  static util::Result<BoxedAction> build(const util::Json&) {
    if constexpr (kHasData) {
      return util::fail("{} cannot be built from JSON", T::kActionType.name);
    } else {
      return std::make_unique<T>();
    }
  }
  static std::optional<util::Json> action_json_schema() { return std::nullopt; }

  // Lets data types default their own operator==.
  bool operator==(const ActionBase&) const { return true; }
};

template <class T>
using UnitAction = ActionBase<T, false>;
template <class T>
using DataAction = ActionBase<T, true>;

// The record of `T` from the registration's options (name, aliases, ...).
template <class T>
constexpr ActionTypeRecord action_type_record(ActionTypeRecord options) {
  options.build = &T::build;
  options.json_schema = &T::action_json_schema;
  return options;
}

// One entry of the process-wide list; constructing it (statically) pushes it.
class ActionRegistration {
 public:
  explicit ActionRegistration(const ActionTypeRecord& record);
  ActionRegistration(const ActionRegistration&) = delete;
  ActionRegistration& operator=(const ActionRegistration&) = delete;

  const ActionTypeRecord& record() const { return *record_; }
  const ActionRegistration* next() const { return next_; }

  // The head of the list: the latest registration first.
  static const ActionRegistration* head();

 private:
  const ActionTypeRecord* record_;
  ActionRegistration* next_ = nullptr;
};

// The one action type the framework defines: binding a keystroke sequence to
// it unbinds that sequence where the binding's context applies.
struct NoAction final : UnitAction<NoAction> {
  static const ActionTypeRecord kActionType;
};

// Why `ActionRegistry::build_action` failed.
struct ActionBuildError {
  enum class Kind : uint8_t { NotFound, BuildError };

  Kind kind;
  std::string name;
  // The build operation's error (for `BuildError` only).
  std::optional<util::Error> error;

  static ActionBuildError not_found(std::string name) { return {Kind::NotFound, std::move(name), std::nullopt}; }
  static ActionBuildError build_error(std::string name, util::Error error) {
    return {Kind::BuildError, std::move(name), std::move(error)};
  }

  // "Didn't find an action named \"x::Y\"" or
  // "Error while building action \"x::Y\": <inner error>".
  std::string to_string() const;
  // As an error value: the display above, followed by the inner error's causes.
  util::Error to_error() const;

  bool operator==(const ActionBuildError&) const = default;
};

}  // namespace duve

template <>
struct std::hash<duve::ActionTypeId> {
  size_t operator()(duve::ActionTypeId id) const noexcept { return id.hash(); }
};

template <>
struct fmt::formatter<duve::ActionBuildError> : fmt::formatter<std::string_view> {
  auto format(const duve::ActionBuildError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};

// Declares an action type without data inside the current namespace.
#define DUVE_ACTION(Type)                              \
  struct Type final : ::duve::UnitAction<Type> {       \
    static const ::duve::ActionTypeRecord kActionType; \
  }

#define DUVE_ACTION_CONCAT_(a, b) a##b
#define DUVE_ACTION_CONCAT(a, b) DUVE_ACTION_CONCAT_(a, b)

// Registers an action type under `name`; the remaining arguments are
// designated initialisers of `ActionTypeRecord` (`.deprecated_aliases`,
// `.deprecation_message`, `.documentation`). Use at namespace scope of one .cc.
#define DUVE_REGISTER_ACTION(Type, name_text, ...)                                                \
  constinit const ::duve::ActionTypeRecord Type::kActionType =                                    \
      ::duve::action_type_record<Type>(::duve::ActionTypeRecord{.name = name_text, __VA_ARGS__}); \
  static ::duve::ActionRegistration DUVE_ACTION_CONCAT(duve_action_registration_, __LINE__) { Type::kActionType }
