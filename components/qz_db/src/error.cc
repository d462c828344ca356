#include "qz_db/error.h"

#include <utility>

namespace qz_db {

DbError DbError::sqlite(int code, std::string message) {
  DbError e(DbErrorKind::Sqlite);
  e.sqlite_code_ = code;
  e.detail_ = std::move(message);
  return e;
}

DbError DbError::column_conversion(int column, DbError cause) {
  DbError e(DbErrorKind::Sqlite);
  e.detail_ = fmt::format("conversion failed for column {}", column);
  e.number_ = column;
  e.cause_ = std::make_shared<const DbError>(std::move(cause));
  return e;
}

DbError DbError::migration(uint64_t version, DbError source) {
  DbError e(DbErrorKind::Migration);
  e.number_ = static_cast<int64_t>(version);
  e.sqlite_code_ = source.sqlite_code_;
  e.detail_ = source.display();
  e.cause_ = std::make_shared<const DbError>(std::move(source));
  return e;
}

DbError DbError::serialization(std::string message) {
  DbError e(DbErrorKind::Serialization);
  e.detail_ = std::move(message);
  return e;
}

DbError DbError::io(IoErrorKind io_kind, std::string message) {
  DbError e(DbErrorKind::Io);
  e.io_kind_ = io_kind;
  e.detail_ = std::move(message);
  return e;
}

DbError DbError::not_found(std::string message) {
  DbError e(DbErrorKind::NotFound);
  e.detail_ = std::move(message);
  return e;
}

DbError DbError::invalid_transcript_record(std::string message) {
  DbError e(DbErrorKind::InvalidTranscriptRecord);
  e.detail_ = std::move(message);
  return e;
}

DbError DbError::invalid_enum_value(std::string_view enum_name, std::string value) {
  DbError e(DbErrorKind::InvalidEnumValue);
  e.enum_name_ = std::string(enum_name);
  e.detail_ = std::move(value);
  return e;
}

DbError DbError::invalid_count_value(int64_t value) {
  DbError e(DbErrorKind::InvalidCountValue);
  e.number_ = value;
  return e;
}

DbError DbError::invalid_schema_version(int64_t value) {
  DbError e(DbErrorKind::InvalidSchemaVersion);
  e.number_ = value;
  return e;
}

DbError DbError::invalid_embedding_dimensions(uint64_t expected, uint64_t actual) {
  DbError e(DbErrorKind::InvalidEmbeddingDimensions);
  e.number_ = static_cast<int64_t>(expected);
  e.actual_ = actual;
  return e;
}

std::string DbError::display() const {
  switch (kind_) {
    case DbErrorKind::Sqlite:
      return fmt::format("SQLite error: {}", detail_);
    case DbErrorKind::Migration:
      return fmt::format("Migration failed at version {}: {}", number_, detail_);
    case DbErrorKind::Serialization:
      return fmt::format("Serialization error: {}", detail_);
    case DbErrorKind::Io:
      return fmt::format("IO error: {}", detail_);
    case DbErrorKind::NotFound:
      return fmt::format("Not found: {}", detail_);
    case DbErrorKind::InvalidTranscriptRecord:
      return fmt::format("Invalid transcript record: {}", detail_);
    case DbErrorKind::InvalidEnumValue:
      return fmt::format("Invalid enum value for {}: {}", enum_name_, detail_);
    case DbErrorKind::InvalidCountValue:
      return fmt::format("Invalid count value: {}", number_);
    case DbErrorKind::InvalidSchemaVersion:
      return fmt::format("Invalid schema version value: {}", number_);
    case DbErrorKind::InvalidEmbeddingDimensions:
      return fmt::format("Invalid embedding dimensions: expected {}, got {}", number_, actual_);
  }
  return detail_;
}

std::string DbError::to_string() const {
  std::string text = display();
  // A migration's display already carries its source's text.
  if (cause_ && kind_ != DbErrorKind::Migration) text += ": " + cause_->to_string();
  return text;
}

std::string DbError::debug() const {
  switch (kind_) {
    case DbErrorKind::Sqlite:
      return cause_ ? fmt::format("Sqlite(column {}, {})", number_, cause_->debug())
                    : fmt::format("Sqlite({}, {:?})", sqlite_code_, detail_);
    case DbErrorKind::Migration:
      return fmt::format("Migration {{ version: {}, source: {} }}", number_, cause_ ? cause_->debug() : detail_);
    case DbErrorKind::Serialization:
      return fmt::format("Serialization({:?})", detail_);
    case DbErrorKind::Io:
      return fmt::format("Io({}, {:?})", io_kind_ == IoErrorKind::BrokenPipe ? "BrokenPipe" : "Other", detail_);
    case DbErrorKind::NotFound:
      return fmt::format("NotFound({:?})", detail_);
    case DbErrorKind::InvalidTranscriptRecord:
      return fmt::format("InvalidTranscriptRecord({:?})", detail_);
    case DbErrorKind::InvalidEnumValue:
      return fmt::format("InvalidEnumValue {{ enum_name: {:?}, value: {:?} }}", enum_name_, detail_);
    case DbErrorKind::InvalidCountValue:
      return fmt::format("InvalidCountValue({})", number_);
    case DbErrorKind::InvalidSchemaVersion:
      return fmt::format("InvalidSchemaVersion({})", number_);
    case DbErrorKind::InvalidEmbeddingDimensions:
      return fmt::format("InvalidEmbeddingDimensions {{ expected: {}, actual: {} }}", number_, actual_);
  }
  return detail_;
}

}  // namespace qz_db
