#include "duve/action.h"

#include <atomic>

#include <fmt/format.h>

namespace duve {
namespace {

// Constant-initialised, so registrations in any translation unit's static
// initialisers find it ready whatever order those initialisers run in.
constinit std::atomic<ActionRegistration*> g_registrations{nullptr};

}  // namespace

std::strong_ordering operator<=>(ActionTypeId a, ActionTypeId b) {
  if (a.record_ == b.record_) return std::strong_ordering::equal;
  if (auto by_name = a.name() <=> b.name(); by_name != 0) return by_name;
  return std::compare_three_way{}(a.record_, b.record_);
}

std::string ActionTypeId::debug_string() const { return fmt::format("ActionTypeId({})", name()); }

ActionRegistration::ActionRegistration(const ActionTypeRecord& record) : record_(&record) {
  ActionRegistration* head = g_registrations.load(std::memory_order_relaxed);
  do {
    next_ = head;
  } while (!g_registrations.compare_exchange_weak(head, this, std::memory_order_release, std::memory_order_relaxed));
}

const ActionRegistration* ActionRegistration::head() { return g_registrations.load(std::memory_order_acquire); }

std::string ActionBuildError::to_string() const {
  switch (kind) {
    case Kind::NotFound: return fmt::format("Didn't find an action named \"{}\"", name);
    case Kind::BuildError:
      return fmt::format("Error while building action \"{}\": {}", name, error ? error->message() : "");
  }
  return {};
}

util::Error ActionBuildError::to_error() const {
  // The display already holds the inner error's own message; what follows it
  // as causes is the inner error's chain below that message.
  std::span<const std::string> causes;
  if (kind == Kind::BuildError && error) causes = error->chain().subspan(1);
  if (causes.empty()) return util::Error(to_string());
  util::Error result(causes.back());
  for (size_t i = causes.size() - 1; i-- > 0;) result.context(causes[i]);
  result.context(to_string());
  return result;
}

DUVE_REGISTER_ACTION(NoAction, "zoz::NoAction",
                     .documentation =
                         "Action with special handling which unbinds the keybinding this is associated "
                         "with,\nif it is the highest precedence match.");

}  // namespace duve
