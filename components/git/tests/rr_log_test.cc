#include "git/rr_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

#include "runtime_log.h"

namespace qz_git {
namespace {
using namespace std::chrono_literals;

TEST(GitRrLog, Switch) {
  EXPECT_FALSE(resolve_report_switch("0", "1"));
  EXPECT_TRUE(resolve_report_switch(std::nullopt, "  Yes "));
  EXPECT_FALSE(resolve_report_switch("", "1"));
  EXPECT_FALSE(resolve_report_switch(std::nullopt, std::nullopt));
  EXPECT_FALSE(env_toggle_enabled(" OFF "));
  EXPECT_TRUE(env_toggle_enabled("TRUE"));
  EXPECT_TRUE(env_toggle_enabled("anything"));
}

TEST(GitRrLog, Threshold) {
  EXPECT_EQ(parse_report_threshold("+25"), 25ms);
  EXPECT_EQ(parse_report_threshold(" 0 "), 0ms);
  for (const char* bad : {"25ms", "-1", "+", "", "99999999999999999999999"}) EXPECT_EQ(parse_report_threshold(bad), 8ms) << bad;
  EXPECT_EQ(parse_report_threshold(std::nullopt), 8ms);
}

TEST(GitRrLog, FullQueueDropsWithoutBlocking) {
  std::latch release(1);
  std::atomic<int> written{0};
  {
    RrLogQueue queue(1024, [&](const std::string&) {
      release.wait();
      ++written;
      return true;
    });
    ASSERT_TRUE(queue.start());
    int accepted = 0;
    for (int i = 0; i < 1500; ++i) accepted += queue.try_push("line");
    EXPECT_GE(accepted, 1024);
    EXPECT_LE(accepted, 1025);  // the consumer may already hold one
    release.count_down();
  }
  EXPECT_GE(written.load(), 1024);
}

TEST(GitRrLog, LineFormats) {
  EXPECT_EQ(request_line(5, "fs_event", false, 3, 2, {true, false, false, true}, "/r"),
            "[rr-cpu] git.runtime.request ts_ms=5 trigger=fs_event plan=summary_only refresh_generation=3 "
            "detail_requested_generation=2 in_flight=summary:true detail:false fs_summary:false fs_detail:true repo=/r");
  EXPECT_EQ(task_line(7, "detail", 4, 5, true, false, 1500us, 2ms, 3500us, std::string("boom"), "/r"),
            "[rr-cpu] git.runtime.task ts_ms=7 kind=detail generation=4 refresh_generation=5 stale=true success=false "
            "queue_wait_ms=1.50 sweep_ms=2.00 task_ms=3.50 error=boom repo=/r");
  EXPECT_GT(now_unix_ms(), 1700000000000u);
}

}  // namespace
}  // namespace qz_git
