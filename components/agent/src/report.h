#pragma once
// Problems of the agent state are one line on standard error ("[agent] ...",
// "[notification] ..."); the operation goes on.

#include <cstdio>

#include <fmt/format.h>

namespace qz_agent {

template <class... Args>
void report_problem(fmt::format_string<Args...> format, Args&&... args) {
  std::string line = fmt::format(format, std::forward<Args>(args)...);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace qz_agent
