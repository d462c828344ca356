#pragma once
// The built-in prompt of each routed action and the filling in of its
// placeholders ("{base}", "{draft_phrase}", "{draft_flag}", "{base_branch}",
// "{branch_name}", "{staged_files}", "{user_draft_section}"). Each fill
// answers a new template and leaves its input untouched.

#include <optional>
#include <string>
#include <string_view>

#include "settings/routing_target.h"

namespace qz_settings {

struct PromptTemplate {
  std::string instructions;
  std::string user_message;

  PromptTemplate substitute_create_pr(std::string_view base, bool draft) const;
  PromptTemplate substitute_inline_commit(std::string_view branch_name, std::string_view staged_files,
                                          std::optional<std::string_view> user_draft) const;
  PromptTemplate substitute_resolve_conflicts(std::string_view base_branch) const;

  // One left-to-right pass; inserted values are not scanned again.
  static std::string substitute_inline_commit_placeholders(std::string_view text, std::string_view branch_name,
                                                           std::string_view staged_files,
                                                           std::string_view user_draft_section);

  bool operator==(const PromptTemplate&) const = default;
};

PromptTemplate default_prompt_template(AiRoutingTarget target);

inline constexpr std::string_view kDefaultBranchNamingRule =
    "Use conventional prefixes like feat/, fix/, chore/, docs/, refactor/, test/, ci/, perf/, style/, or build/ "
    "with a short kebab-case slug.";

// The sentence telling an agent the branch naming convention.
std::string branch_naming_setup_instruction(std::string_view rule);

}  // namespace qz_settings
