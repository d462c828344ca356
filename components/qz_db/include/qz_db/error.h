#pragma once
// The one error type of the knowledge database.
//
// Every database operation returns `DbResult<T>`; callers branch on
// `kind()` and show or log `to_string()`, whose wording is fixed per kind
// ("SQLite error: ...", "Not found: ..."). Errors that wrap another failure
// (a row that failed to convert because of an unknown stored name) keep it
// as their cause, so the whole chain reads in one line.
//
//   auto row = QZ_TRY(db.get_conversation(id));
//   if (!row) return DbError::not_found("conversation not found");

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "util/error.h"

namespace qz_db {

enum class DbErrorKind {
  Sqlite,
  Migration,
  Serialization,
  Io,
  NotFound,
  InvalidTranscriptRecord,
  InvalidEnumValue,
  InvalidCountValue,
  InvalidSchemaVersion,
  InvalidEmbeddingDimensions,
};

// The kinds of I/O failure the database layer tells apart.
enum class IoErrorKind { Other, BrokenPipe };

class DbError {
 public:
  // An SQLite failure with the library's (extended) result code and message.
  static DbError sqlite(int code, std::string message);
  // A row that could not be converted; reaches callers as `Sqlite` with the
  // conversion failure as its cause.
  static DbError column_conversion(int column, DbError cause);
  static DbError migration(uint64_t version, DbError source);
  static DbError serialization(std::string message);
  static DbError io(IoErrorKind io_kind, std::string message);
  static DbError not_found(std::string message);
  static DbError invalid_transcript_record(std::string message);
  static DbError invalid_enum_value(std::string_view enum_name, std::string value);
  static DbError invalid_count_value(int64_t value);
  static DbError invalid_schema_version(int64_t value);
  static DbError invalid_embedding_dimensions(uint64_t expected, uint64_t actual);

  DbErrorKind kind() const { return kind_; }
  // The payload's own text: SQLite's message, the not-found text, the enum
  // value that failed to parse, ...
  const std::string& detail() const { return detail_; }
  // SQLite's extended result code for `Sqlite` and `Migration`, else 0.
  int sqlite_code() const { return sqlite_code_; }
  IoErrorKind io_kind() const { return io_kind_; }
  // `InvalidEnumValue`: the kind's name; empty for other kinds.
  const std::string& enum_name() const { return enum_name_; }
  // `InvalidCountValue`, `InvalidSchemaVersion`: the value; `Migration`: the
  // version; `InvalidEmbeddingDimensions`: the expected width.
  int64_t number() const { return number_; }
  // `InvalidEmbeddingDimensions`: the width that was given.
  uint64_t actual() const { return actual_; }
  const DbError* cause() const { return cause_.get(); }

  // The display text of this error alone ("Not found: conversation not found").
  std::string display() const;
  // The display text followed by its causes: "outer: cause".
  std::string to_string() const;
  // The debug form: kind and payload ("NotFound(\"x\")").
  std::string debug() const;

  operator util::Error() const { return util::Error(to_string()); }

 private:
  explicit DbError(DbErrorKind kind) : kind_(kind) {}

  DbErrorKind kind_;
  std::string detail_;
  int sqlite_code_ = 0;
  IoErrorKind io_kind_ = IoErrorKind::Other;
  std::string enum_name_;
  int64_t number_ = 0;
  uint64_t actual_ = 0;
  std::shared_ptr<const DbError> cause_;
};

template <class T = void>
using DbResult = std::expected<T, DbError>;

inline std::unexpected<DbError> db_fail(DbError error) { return std::unexpected(std::move(error)); }

}  // namespace qz_db

template <>
struct fmt::formatter<qz_db::DbError> : fmt::formatter<std::string_view> {
  auto format(const qz_db::DbError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
