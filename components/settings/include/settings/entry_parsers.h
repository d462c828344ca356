#pragma once
// Lazy parsers of text captured from outside programs: the model list of
// `opencode models` and the environment of `env -0`. Each yields one entry
// per `next()` until the text is used up; the text must outlive the parser.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz_settings {

class ModelListEntries {
 public:
  explicit ModelListEntries(std::string_view text) : rest_(text) {}
  std::optional<std::string> next();
  std::vector<std::string> collect();

 private:
  std::optional<std::string_view> rest_;
};

class LoginEnvironmentEntries {
 public:
  explicit LoginEnvironmentEntries(std::string_view text) : rest_(text) {}
  std::optional<std::pair<std::string, std::string>> next();
  std::vector<std::pair<std::string, std::string>> collect();

 private:
  std::optional<std::string_view> rest_;
};

}  // namespace qz_settings
