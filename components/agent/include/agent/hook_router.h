#pragma once
// Routes one hook request to the agent state manager.
//
// Checks the hook token, the environment ("release") and the protocol
// version ("7"), names the event, demotes events that belong to another
// session or to an API chat tab, drops repeated deliveries, records which
// agent session runs in which terminal or worktree, and hands the event with
// its context to the manager's hook handlers. Runs after the request was
// answered; safe to call from several threads at once.

#include "agent/agent_state_manager.h"
#include "agent/hook_request.h"

namespace qz_agent {

inline constexpr std::string_view kHookEnvironment = "release";
inline constexpr std::string_view kHookVersion = "7";

void process_hook_request(HookRequest request, AgentStateManager& manager);

// The event named by an agent-specific event type: the names the router
// knows itself, then the shared alias table. Nothing for an unknown name.
std::optional<HookEvent> classify_hook_event(std::string_view event_type, bool background_work);

}  // namespace qz_agent
