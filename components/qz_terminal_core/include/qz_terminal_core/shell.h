#pragma once
// What a terminal runs: the user's login shell, or a given program.

#include <optional>
#include <string>
#include <vector>

namespace qz_terminal_core {

struct Shell {
  enum class Kind : uint8_t { System, Program, WithArguments };

  static Shell system() { return {}; }
  static Shell run(std::string path) { return {Kind::Program, std::move(path), {}, std::nullopt}; }
  static Shell with_arguments(std::string path, std::vector<std::string> args,
                              std::optional<std::string> title_override = std::nullopt) {
    return {Kind::WithArguments, std::move(path), std::move(args), std::move(title_override)};
  }

  Kind kind = Kind::System;
  std::string program;  // empty for the system shell
  std::vector<std::string> args;
  std::optional<std::string> title_override;
};

}  // namespace qz_terminal_core
