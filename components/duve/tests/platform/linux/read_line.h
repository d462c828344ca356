#pragma once
// The first line a test's helper program writes to a pipe (say, the address
// it listens on), without the newline; empty when none comes within ten
// seconds. Closes the pipe.

#include <poll.h>
#include <unistd.h>

#include <string>

namespace duve::linux_platform::testing {

inline std::string read_first_line(int fd) {
  std::string line;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    char c;
    if (::poll(&p, 1, 10'000) <= 0 || ::read(fd, &c, 1) != 1 || c == '\n') break;
    line.push_back(c);
  }
  ::close(fd);
  return line;
}

}  // namespace duve::linux_platform::testing
