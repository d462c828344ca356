#pragma once
// The instruction files of a Corvale parent folder P (AGENTS.md and
// CLAUDE.md in P/main, FEATURE.md in each branch group) and the prompts that
// ask an agent to write better ones.
//
// Generated files are refreshed only while they still hold generated text:
// an AGENTS.md or CLAUDE.md that the user or an agent has written is left as
// it is (the update prompt is the way to revise those).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "git/discovery.h"
#include "util/error.h"

namespace qz_git {

enum class AnalysisDepth { Quick, Thorough };

std::string generate_agents_md(const std::string& workspace_name, const std::string& branch,
                               const std::vector<ChildRepo>& children);
std::string generate_feature_md(std::string_view description);

// AGENTS.md and CLAUDE.md into `folder` (created), each unless it holds
// text this system did not generate.
util::Result<void> write_agent_files(const std::filesystem::path& folder, const std::string& workspace_name,
                                     const std::string& branch, const std::vector<ChildRepo>& children);
// P/main's agent files for branch "main", then missing feature files.
util::Result<void> regenerate_all_agent_files(const std::filesystem::path& parent, const std::string& workspace_name,
                                              const std::vector<ChildRepo>& children);
// FEATURE.md in the group folder and in its "context" folder.
util::Result<void> write_feature_context_file(const std::filesystem::path& group_folder, std::string_view description);
// A TODO FEATURE.md for every group folder that has none.
util::Result<void> ensure_feature_context_files(const std::filesystem::path& parent,
                                                const std::vector<ChildRepo>& children);

std::string generate_setup_prompt(const std::string& workspace_name, const std::vector<ChildRepo>& children,
                                  AnalysisDepth depth, const std::optional<std::string>& current_agents_md);
std::string generate_update_prompt(const std::string& workspace_name, const std::vector<ChildRepo>& children,
                                   const std::vector<ChildRepo>& added, const std::vector<ChildRepo>& removed,
                                   AnalysisDepth depth, const std::optional<std::string>& current_agents_md,
                                   const std::optional<std::string>& current_claude_md);

}  // namespace qz_git
