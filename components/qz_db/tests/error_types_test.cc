#include <gtest/gtest.h>

#include "qz_db/error.h"
#include "qz_db/types.h"

namespace qz_db {
namespace {

TEST(StoredKinds, RoundTripEveryValue) {
  for (auto kind : {ConversationBranchKind::Main, ConversationBranchKind::Subagent, ConversationBranchKind::Fork,
                    ConversationBranchKind::HistoryImport, ConversationBranchKind::Recovered}) {
    EXPECT_EQ(parse_stored<ConversationBranchKind>(to_str(kind)), kind);
  }
  for (int i = 0; i <= static_cast<int>(ConversationTranscriptItemKind::FilesChanged); ++i) {
    auto kind = static_cast<ConversationTranscriptItemKind>(i);
    EXPECT_EQ(parse_stored<ConversationTranscriptItemKind>(to_str(kind)), kind);
  }
  EXPECT_EQ(to_str(ConversationBindingKind::HistoryImportSession), "history_import_session");
  EXPECT_EQ(to_str(ConversationMessageSourceKind::SnapshotCache), "snapshot_cache");
}

TEST(StoredKinds, ParsingIsExact) {
  EXPECT_EQ(parse_stored<ConversationBranchKind>("history-import"), ConversationBranchKind::HistoryImport);
  struct Case {
    std::string text;
  };
  auto underscore = parse_stored<ConversationBranchKind>("history_import");
  ASSERT_FALSE(underscore);
  EXPECT_EQ(underscore.error().kind(), DbErrorKind::InvalidEnumValue);
  EXPECT_EQ(underscore.error().to_string(), "Invalid enum value for ConversationBranchKind: history_import");

  EXPECT_FALSE(parse_stored<MessageRole>("User"));
  EXPECT_FALSE(parse_stored<MessageRole>(" user"));
  auto empty = parse_stored<MessageRole>("");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().enum_name(), "MessageRole");
  EXPECT_EQ(empty.error().detail(), "");
}

TEST(DbErrorText, FixedWordingPerKind) {
  EXPECT_EQ(DbError::invalid_embedding_dimensions(384, 512).to_string(),
            "Invalid embedding dimensions: expected 384, got 512");
  EXPECT_EQ(DbError::not_found("conversation not found").to_string(), "Not found: conversation not found");
  EXPECT_EQ(DbError::io(IoErrorKind::BrokenPipe, "DB thread dropped result").to_string(),
            "IO error: DB thread dropped result");
  EXPECT_EQ(DbError::invalid_schema_version(11).to_string(), "Invalid schema version value: 11");
  EXPECT_EQ(DbError::invalid_count_value(-1).to_string(), "Invalid count value: -1");
  EXPECT_EQ(DbError::migration(9, DbError::sqlite(1, "boom")).to_string(),
            "Migration failed at version 9: SQLite error: boom");

  DbError conversion = DbError::column_conversion(4, DbError::invalid_enum_value("ConversationBranchKind", "Main"));
  EXPECT_EQ(conversion.kind(), DbErrorKind::Sqlite);
  ASSERT_NE(conversion.cause(), nullptr);
  EXPECT_EQ(conversion.cause()->kind(), DbErrorKind::InvalidEnumValue);
  EXPECT_NE(conversion.to_string().find("Invalid enum value for ConversationBranchKind: Main"), std::string::npos);
  EXPECT_EQ(DbError::invalid_enum_value("MessageRole", "x").debug(),
            "InvalidEnumValue { enum_name: \"MessageRole\", value: \"x\" }");
}

TEST(QuorvexMetadata, ReadsTrimmedStringsOnly) {
  struct Case {
    const char* metadata;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {R"({"quorvex":{"tab_title":"  Fix bug \u3000"}})", "Fix bug"},
      {R"({"quorvex":{"tab_title":" \u00a0 "}})", std::nullopt},
      {R"({"quorvex":"tab_title"})", std::nullopt},
      {R"({"quorvex":{"tab_title":7}})", std::nullopt},
      {R"({"other":{"tab_title":"x"}})", std::nullopt},
      {R"([1,2])", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quorvex_metadata_str(util::Json::parse(c.metadata), "tab_title"), c.expected) << c.metadata;
  }
}

TEST(JsonEquality, ObjectsCompareByContent) {
  auto a = std::optional<util::Json>(util::Json::parse(R"({"a":1,"b":[1,2]})"));
  auto b = std::optional<util::Json>(util::Json::parse(R"({"b":[1,2],"a":1})"));
  EXPECT_TRUE(json_values_equal(a, b));
  EXPECT_FALSE(json_values_equal(a, std::nullopt));
  EXPECT_TRUE(json_values_equal(std::nullopt, std::nullopt));
  EXPECT_FALSE(json_values_equal(std::optional<util::Json>(nullptr), std::nullopt));
}

}  // namespace
}  // namespace qz_db
