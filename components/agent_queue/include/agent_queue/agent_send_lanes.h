#pragma once
// Idempotent prompt sends per agent target.
//
// A local API client may attach an idempotency key to "agent send" so that a
// retried request does not deliver the same prompt twice. Each target's lane
// remembers the keys it accepted (at most 1024, least recently used evicted)
// with a fingerprint of the prompt each carried: the same key with the same
// prompt is a replay, with another prompt a conflict. One value per
// workspace, beside its agent registry, used on the main thread only.
//
//   auto replay = lanes.check_idempotency(target, key, prompt, prefill);
//   if (!replay) report(replay.error());
//   else if (*replay) answer_replay(**replay);   // the first send's queued flag
//   else { deliver(...); lanes.remember_accepted(target, key, prompt, prefill, queued); }

#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "agent_registry/api_error.h"

namespace agent_queue {

inline constexpr size_t kMaxKeysPerLane = 1024;

struct PromptFingerprint {
  std::uint64_t hash = 0;
  std::uint64_t length = 0;
  bool operator==(const PromptFingerprint&) const = default;
};

// SipHash-1-3 (zero key) of the prompt's bytes, 0xFF, and 1 or 0 for prefill.
PromptFingerprint idempotency_prompt_fingerprint(std::string_view prompt, bool prefill);

struct AcceptedSend {
  PromptFingerprint fingerprint;
  // The first send under the key was queued rather than delivered at once.
  bool queued = false;
};

struct AgentSendLane {
  // Least recently used first; each key at most once. Same keys as `accepted`.
  std::deque<std::string> recent_keys;
  std::map<std::string, AcceptedSend, std::less<>> accepted;

  void refresh_idempotency_key(std::string_view key);
};

class AgentSendLanes {
 public:
  // No replay (nullopt), a replay with the stored queued flag, or
  // "idempotency_conflict" for a key reused with another prompt.
  std::expected<std::optional<bool>, agent_registry::ApiError> check_idempotency(
      std::string_view target, const std::optional<std::string>& key, std::string_view prompt, bool prefill);

  void remember_accepted(std::string_view target, const std::optional<std::string>& key, std::string_view prompt,
                         bool prefill, bool queued);

  void remove(std::string_view target);

  AgentSendLane& lane_mut(std::string_view target);
  const std::map<std::string, AgentSendLane, std::less<>>& lanes() const { return lanes_; }

 private:
  std::map<std::string, AgentSendLane, std::less<>> lanes_;
};

}  // namespace agent_queue
