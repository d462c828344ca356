#pragma once

#include <string_view>

namespace util::provider_ids {

// Whether a Hermes session identifier has its durable form
// "YYYYMMDD_HHMMSS_<6 or 8 hex digits>" (surrounding white space ignored).
bool is_valid_hermes_durable_session_id(std::string_view id);

}  // namespace util::provider_ids
