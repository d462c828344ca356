#pragma once
// Where the agent state finds the agents' own session records: the root of a
// Codex session, the file of a Codex session, and the session that Claude
// started in a worktree. The manager asks through this interface so tests
// (and later the session component) can supply their own.
//
// `make_file_session_lookup` reads the agents' stores on disk: Codex under
// CODEX_HOME (else ~/.codex), sessions and archived sessions; Claude under
// ~/.claude/projects. Implementations are called from any thread.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qz_agent {

class SessionLookup {
 public:
  virtual ~SessionLookup() = default;
  // The id of the root session the given Codex session belongs to; the id
  // itself (trimmed) when no parent is recorded.
  virtual std::string codex_resolve_root_session_id(std::string_view session_id) = 0;
  // The session's file ("...-<id>.jsonl"), when one exists.
  virtual std::optional<std::string> codex_session_file_path(std::string_view session_id) = 0;
  // The session id in the newest Claude session file of the worktree that
  // was modified at or after `since`.
  virtual std::optional<std::string> discover_claude_session_id(std::string_view worktree_path,
                                                                std::chrono::system_clock::time_point since) = 0;
};

std::shared_ptr<SessionLookup> make_file_session_lookup();

// The session id trimmed, or nothing when blank; for Hermes commands also
// nothing unless it is a durable Hermes session id.
std::optional<std::string> terminal_provider_session_id(std::string_view command,
                                                        const std::optional<std::string>& session_id);

}  // namespace qz_agent
