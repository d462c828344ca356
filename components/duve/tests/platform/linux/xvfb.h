#pragma once
// A private X server for tests: Xvfb on a display number it picks itself,
// stopped when the object goes. Tests skip when Xvfb is not installed.
//
//   auto xvfb = Xvfb::start();
//   if (!xvfb) GTEST_SKIP() << xvfb.error();
//   connect_to(xvfb->display());

#include <expected>
#include <string>

#include "read_line.h"
#include "util/process.h"

namespace duve::linux_platform::testing {

class Xvfb {
 public:
  static std::expected<Xvfb, std::string> start() {
    util::process::Command command("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "64x64x24"});
    command.stdout_mode = util::process::Stdio::Pipe;
    command.stderr_mode = util::process::Stdio::Null;
    auto child = util::process::spawn(command);
    if (!child) {
      if (child.error().kind == util::process::ProcessErrorKind::NotFound) {
        return std::unexpected("Xvfb is not installed (Debian package xvfb); skipping the X11 tests");
      }
      return std::unexpected("failed to start Xvfb: " + child.error().to_string());
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number = read_first_line(child->take_stdout());
    if (number.empty()) return std::unexpected("Xvfb did not report a display number");
    return Xvfb(std::move(*child), ":" + number);
  }

  const std::string& display() const { return display_; }

 private:
  Xvfb(util::process::Child child, std::string display) : child_(std::move(child)), display_(std::move(display)) {}

  util::process::Child child_;
  std::string display_;
};

}  // namespace duve::linux_platform::testing
