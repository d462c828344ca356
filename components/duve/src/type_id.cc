#include "duve/type_id.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace duve {

std::string demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace duve

namespace duve {

std::string TypeId::name() const { return demangle(index_.name()); }

}  // namespace duve
