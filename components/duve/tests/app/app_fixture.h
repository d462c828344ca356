#pragma once
// An application on the headless test platform, for core tests.

#include <memory>

#include "duve/app.h"
#include "duve/test_platform.h"

namespace duve::testing {

class AppFixture {
 public:
  AppFixture() : platform(std::make_shared<TestPlatform>()), cell(App::new_app(platform)) {}

  template <class F>
  auto update(F&& f) {
    return cell->update(std::forward<F>(f));
  }
  void run_until_parked() { platform->run_until_parked(); }

  std::shared_ptr<TestPlatform> platform;
  std::shared_ptr<AppCell> cell;
};

}  // namespace duve::testing
