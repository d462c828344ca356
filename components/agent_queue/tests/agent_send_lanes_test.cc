#include "agent_queue/agent_send_lanes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace agent_queue {
namespace {

const std::optional<std::string> kNoKey;

// The replay answer of a check that must not fail.
std::optional<bool> ok(const std::expected<std::optional<bool>, agent_registry::ApiError>& r) {
  EXPECT_TRUE(r.has_value());
  return r ? *r : std::nullopt;
}

TEST(AgentSendLanes, SendWithoutKeyLeavesNoTrace) {
  AgentSendLanes lanes;
  EXPECT_EQ(ok(lanes.check_idempotency("terminal:a", kNoKey, "hi", false)), std::optional<bool>());
  lanes.remember_accepted("terminal:a", kNoKey, "hi", false, true);
  EXPECT_TRUE(lanes.lanes().empty());
}

TEST(AgentSendLanes, SameKeyAndPromptIsAReplayWithTheFirstQueuedFlag) {
  AgentSendLanes lanes;
  std::optional<std::string> key = "k1";
  EXPECT_EQ(ok(lanes.check_idempotency("terminal:a", key, "fix it", false)), std::optional<bool>());
  EXPECT_EQ(lanes.lanes().size(), 1u);  // the lane exists after a keyed check
  lanes.remember_accepted("terminal:a", key, "fix it", false, true);
  EXPECT_EQ(ok(lanes.check_idempotency("terminal:a", key, "fix it", false)), std::optional<bool>(true));
}

TEST(AgentSendLanes, SameKeyWithAnotherPromptOrPrefillConflicts) {
  AgentSendLanes lanes;
  std::optional<std::string> key = "k1";
  lanes.remember_accepted("terminal:a", key, "fix it", false, false);
  for (auto [prompt, prefill] : {std::pair{"fix it", true}, std::pair{"fix it!", false}}) {
    auto r = lanes.check_idempotency("terminal:a", key, prompt, prefill);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (agent_registry::ApiError{"idempotency_conflict",
                                                   "same idempotency key used with different prompt"}));
  }
  // Lanes are independent per target.
  EXPECT_EQ(ok(lanes.check_idempotency("terminal:b", key, "other", false)), std::optional<bool>());
}

TEST(AgentSendLanes, EvictsTheLeastRecentlyUsedKeyPastTheLimit) {
  AgentSendLanes lanes;
  auto key = [](int i) { return std::optional<std::string>(fmt::format("k{}", i)); };
  for (int i = 0; i < 1024; ++i) lanes.remember_accepted("t", key(i), "p", false, false);
  // k0 is used again, so k1 becomes the oldest.
  ASSERT_EQ(ok(lanes.check_idempotency("t", key(0), "p", false)), std::optional<bool>(false));
  lanes.remember_accepted("t", key(1024), "p", false, false);
  EXPECT_EQ(ok(lanes.check_idempotency("t", key(0), "p", false)), std::optional<bool>(false));
  EXPECT_EQ(ok(lanes.check_idempotency("t", key(1), "other", false)), std::optional<bool>());  // forgotten: new
  const AgentSendLane& lane = lanes.lanes().at("t");
  EXPECT_EQ(lane.recent_keys.size(), kMaxKeysPerLane);
  EXPECT_EQ(lane.accepted.size(), kMaxKeysPerLane);
}

TEST(AgentSendLanes, RemoveForgetsEveryKey) {
  AgentSendLanes lanes;
  lanes.remember_accepted("t", std::string("k"), "p", false, true);
  lanes.remove("t");
  lanes.remove("never");
  EXPECT_EQ(ok(lanes.check_idempotency("t", std::string("k"), "different", false)), std::optional<bool>());
}

TEST(AgentSendLanes, FingerprintCoversPromptPrefillAndLength) {
  EXPECT_EQ(idempotency_prompt_fingerprint("abc", false).length, 3u);
  EXPECT_NE(idempotency_prompt_fingerprint("abc", false), idempotency_prompt_fingerprint("abc", true));
  EXPECT_EQ(idempotency_prompt_fingerprint("abc", true), idempotency_prompt_fingerprint("abc", true));
}

}  // namespace
}  // namespace agent_queue
