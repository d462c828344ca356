#pragma once
#include <string>

namespace qz_settings {

// A random version-4 UUID, 36 lower-case characters with hyphens.
std::string new_uuid_v4();

}  // namespace qz_settings
