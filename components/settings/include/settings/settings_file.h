#pragma once
// The settings file format: `settings.json` read and written key by key.
//
// Reading is strict JSON with the document's own rules: unknown keys are
// skipped, a known key given twice fails, missing keys take their
// defaults, enumerations are strict, and every error ends with
// " at line <line> column <column>". Writing lays the keys out in their
// fixed order with two-space indentation and no final line break.
//
// Non-finite numbers are written as null and read back as the member's
// default, so every written document reads back.

#include <string>
#include <string_view>

#include "settings/app_settings.h"
#include "util/error.h"

namespace qz_settings {

util::Result<AppSettings> read_settings_document(std::string_view text);
// Fails only for a path that is not valid UTF-8.
util::Result<std::string> write_settings_document(const AppSettings& settings);

}  // namespace qz_settings
