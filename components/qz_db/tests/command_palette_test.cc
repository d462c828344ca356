#include <gtest/gtest.h>

#include "test_db.h"

namespace qz_db::testing {
namespace {

TEST_F(DbTest, HistoryKeepsTheNewestThousandRows) {
  exec(conn(), "BEGIN;");
  for (int i = 0; i < 1000; ++i)
    exec(conn(), "INSERT INTO command_executions (command, query, executed_at) VALUES ('c" + std::to_string(i) + "', '', 5);");
  exec(conn(), "COMMIT;");
  ASSERT_TRUE(db().write_command_invocation("last", "q"));
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM command_executions"), 1000);
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM command_executions WHERE command = 'c0'"), 0);
  EXPECT_EQ(query_int(conn(), "SELECT COUNT(*) FROM command_executions WHERE command = 'c1'"), 1);
}

TEST_F(DbTest, RecentQueriesAndHitCounts) {
  EXPECT_TRUE(db().list_recent_queries()->empty());
  EXPECT_TRUE(db().list_command_hit_counts()->empty());
  exec(conn(), R"sql(INSERT INTO command_executions (command, query, executed_at) VALUES
    ('open', 'twice', 10), ('open', 'once', 20), ('close', 'twice', 30), ('', '', 40);)sql");
  EXPECT_EQ(*db().list_recent_queries(), (std::vector<std::string>{"once", "twice"}));
  auto hits = db().list_command_hit_counts();
  ASSERT_TRUE(hits);
  EXPECT_EQ(hits->size(), 2u);
  EXPECT_EQ(hits->at("open"), 2u);
}

}  // namespace
}  // namespace qz_db::testing
