#pragma once
// A stand-in for an agent program: records its arguments and environment,
// then runs the scenario the test gives it in FAKE_SCRIPT (bash), which does
// what the real program does with the configuration the wrapper handed over.

#include <string>
#include <vector>

#include "support/script_env.h"

namespace qz_settings::testing {

inline constexpr const char* kFakeAgent = R"SH(#!/bin/bash
out="${FAKE_OUT:-/dev/null}"
printf '%s\0' "$@" > "$out.args"
env -0 > "$out.env"
if [ -n "${FAKE_SCRIPT:-}" ]; then eval "$FAKE_SCRIPT"; fi
exit "${FAKE_EXIT:-0}"
)SH";

inline void install_fake_agent(const ScriptEnv& env, const std::string& name) {
  write_executable(env.real_bin() / name, kFakeAgent);
}

inline std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

inline std::vector<std::string> recorded_args(const fs::path& out) { return split_nul(read_file(out.string() + ".args")); }

inline std::map<std::string, std::string> recorded_env(const fs::path& out) {
  std::map<std::string, std::string> env;
  for (const std::string& entry : split_nul(read_file(out.string() + ".env"))) {
    size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

}  // namespace qz_settings::testing
