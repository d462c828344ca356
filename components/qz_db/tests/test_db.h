#pragma once
// Shared fixtures of the database tests: a fresh database file per test,
// raw SQL helpers and the location of the sqlite-vec extension.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

#include "qz_db/database.h"
#include "util/testing/temp_dir.h"

namespace qz_db::testing {

// vec0.so from the npm cache, when it is installed.
std::optional<std::string> vec_extension_path();

// Runs SQL that the test trusts; fails the test on error.
void exec(sqlite3* conn, const std::string& sql);
int64_t query_int(sqlite3* conn, const std::string& sql);
std::optional<std::string> query_text(sqlite3* conn, const std::string& sql);
// Rows changed on the connection so far.
int64_t total_changes(const Database& db);

// A file at schema version k: only the first k migrations applied.
void make_db_at_version(const std::filesystem::path& path, int64_t k);

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  Database& db() { return *db_; }
  sqlite3* conn() { return db_->connection(); }
  std::filesystem::path path() const { return dir_.path() / "db" / "quorvex.db"; }
  void reopen();
  // Writes a conversation row the chat layer's way.
  void add_conversation(const std::string& id, const std::string& provider = "claude", int64_t updated_at = 1);

  util::testing::TempDir dir_;
  std::optional<Database> db_;
};

}  // namespace qz_db::testing
