#include "util/result_ext.h"

namespace util {

void log_with_caller(log::Level level, const std::source_location& caller, const Error& error) {
  auto& logger = log::QzLogger::instance();
  if (!logger.enabled(level)) return;
  auto source = log::target_for_file(caller.file_name());
  std::string message = error.to_string();
  log::Record record;
  record.level = level;
  record.target = source.target;
  if (source.module_path) record.module_path = *source.module_path;
  record.file = caller.file_name();
  record.line = caller.line();
  record.message = message;
  logger.log(record);
}

void log_error_with_caller(const std::source_location& caller, const Error& error) {
  log_with_caller(log::Level::Error, caller, error);
}

}  // namespace util
