#pragma once
// The ordered list of schema migrations; an entry's version is its position
// counted from 1.

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "qz_db/error.h"

namespace qz_db::schema {

struct Migration {
  std::string_view name;
  const char* sql;
};

inline constexpr int64_t kLatestVersion = 10;

const std::array<Migration, kLatestVersion>& migrations();

// Applies migration `version` (1-based) in its own deferred transaction and
// records it in `schema_version`.
DbResult<void> apply_migration(sqlite3* conn, int64_t version);

// Creates `schema_version` where missing.
DbResult<void> create_schema_version_table(sqlite3* conn);

}  // namespace qz_db::schema
