#pragma once
// Type identity for type-erased storage (entity values, globals, events).
// `TypeId` compares and hashes; `type_name<T>()` is the full, demangled
// name (namespaces included) used in the framework's messages.

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace duve {

class TypeId {
 public:
  template <class T>
  static TypeId of() {
    return TypeId(typeid(T));
  }

  friend bool operator==(const TypeId&, const TypeId&) = default;
  friend bool operator<(const TypeId& a, const TypeId& b) { return a.index_ < b.index_; }
  size_t hash() const { return index_.hash_code(); }
  std::string name() const;

 private:
  explicit TypeId(const std::type_info& info) : index_(info) {}
  std::type_index index_;
};

std::string demangle(const char* mangled);

template <class T>
const std::string& type_name() {
  static const std::string name = demangle(typeid(T).name());
  return name;
}

}  // namespace duve

template <>
struct std::hash<duve::TypeId> {
  size_t operator()(const duve::TypeId& id) const noexcept { return id.hash(); }
};
