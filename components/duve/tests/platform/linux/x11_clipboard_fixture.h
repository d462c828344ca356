#pragma once
// A fixture for the clipboard tests: a private X server per test, and
// clipboards connected to it. Skips when Xvfb is not installed.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/linux/x11_clipboard.h"
#include "xvfb.h"

namespace duve::linux_platform::testing {

class X11ClipboardFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = Xvfb::start();
    if (!server) GTEST_SKIP() << server.error();
    xvfb_.emplace(std::move(*server));
  }

  // A program's clipboard on the test's display; none (and a failure) when it
  // cannot connect.
  std::unique_ptr<X11Clipboard> connect(X11ClipboardOptions options = {}) {
    auto clipboard = X11Clipboard::connect(xvfb_->display(), options);
    EXPECT_TRUE(clipboard.has_value()) << clipboard.error().to_string();
    return clipboard ? std::move(*clipboard) : nullptr;
  }

  std::optional<Xvfb> xvfb_;
};

}  // namespace duve::linux_platform::testing
