#include "agent_queue/agent_send_lanes.h"

#include <algorithm>

#include "util/sip_hasher.h"

namespace agent_queue {

PromptFingerprint idempotency_prompt_fingerprint(std::string_view prompt, bool prefill) {
  util::SipHasher13 h;
  h.write(prompt);
  h.write_u8(0xFF);
  h.write_u8(prefill ? 1 : 0);
  return {h.finish(), prompt.size()};
}

void AgentSendLane::refresh_idempotency_key(std::string_view key) {
  std::erase(recent_keys, key);
  recent_keys.emplace_back(key);
}

AgentSendLane& AgentSendLanes::lane_mut(std::string_view target) {
  auto it = lanes_.find(target);
  if (it == lanes_.end()) it = lanes_.emplace(std::string(target), AgentSendLane{}).first;
  return it->second;
}

std::expected<std::optional<bool>, agent_registry::ApiError> AgentSendLanes::check_idempotency(
    std::string_view target, const std::optional<std::string>& key, std::string_view prompt, bool prefill) {
  if (!key) return std::nullopt;
  AgentSendLane& lane = lane_mut(target);
  auto it = lane.accepted.find(*key);
  if (it == lane.accepted.end()) return std::nullopt;
  if (it->second.fingerprint != idempotency_prompt_fingerprint(prompt, prefill)) {
    return std::unexpected(
        agent_registry::ApiError{"idempotency_conflict", "same idempotency key used with different prompt"});
  }
  bool queued = it->second.queued;
  lane.refresh_idempotency_key(*key);
  return std::optional<bool>(queued);
}

void AgentSendLanes::remember_accepted(std::string_view target, const std::optional<std::string>& key,
                                       std::string_view prompt, bool prefill, bool queued) {
  if (!key) return;
  AgentSendLane& lane = lane_mut(target);
  AcceptedSend record{idempotency_prompt_fingerprint(prompt, prefill), queued};
  if (auto it = lane.accepted.find(*key); it != lane.accepted.end()) {
    it->second = record;
    lane.refresh_idempotency_key(*key);
    return;
  }
  lane.accepted.emplace(*key, record);
  lane.recent_keys.push_back(*key);
  while (lane.recent_keys.size() > kMaxKeysPerLane) {
    lane.accepted.erase(lane.recent_keys.front());
    lane.recent_keys.pop_front();
  }
}

void AgentSendLanes::remove(std::string_view target) {
  if (auto it = lanes_.find(target); it != lanes_.end()) lanes_.erase(it);
}

}  // namespace agent_queue
