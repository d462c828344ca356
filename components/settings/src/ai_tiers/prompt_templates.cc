#include "settings/prompt_templates.h"

#include "ai_tiers/builtin_prompts.h"
#include "support/text.h"

namespace qz_settings {
namespace {

void append_lines(std::string& out, std::span<const std::string_view> lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
}

std::string joined(std::span<const std::string_view> lines) {
  std::string out;
  append_lines(out, lines);
  return out;
}

std::string structured_instructions(const builtin_prompts::StructuredPrompt& p) {
  std::string out;
  out += trim(p.title);
  out += "\n\nGoal:\n";
  out += trim(p.goal);
  out += "\n\nRules:\n";
  out += trim(joined(builtin_prompts::kSharedRules));
  out += "\n\nSteps:\n";
  out += trim(joined(p.steps));
  out += "\n\nDone:\n";
  out += trim(joined(p.done));
  out += "\n\nReply:\n";
  out += trim(p.reply);
  return out;
}

std::string strip_remote_prefix(std::string_view base) {
  base = trim(base);
  for (std::string_view prefix : {std::string_view("refs/remotes/origin/"), std::string_view("origin/")}) {
    if (base.starts_with(prefix)) {
      base.remove_prefix(prefix.size());
      break;
    }
  }
  return std::string(base);
}

}  // namespace

PromptTemplate default_prompt_template(AiRoutingTarget target) {
  switch (target) {
    case AiRoutingTarget::SessionDefault:
      return {};
    case AiRoutingTarget::InlineCommit:
      return {joined(builtin_prompts::kInlineCommitInstructions),
              "Branch: {branch_name}\n\nStaged file summary:\n{staged_files}{user_draft_section}"};
    case AiRoutingTarget::Review:
      return {joined(builtin_prompts::kReviewInstructions), ""};
    default:
      break;
  }
  for (const auto& p : builtin_prompts::kStructured) {
    if (p.target == target) return {structured_instructions(p), std::string(p.user_message)};
  }
  return {};
}

PromptTemplate PromptTemplate::substitute_create_pr(std::string_view base, bool draft) const {
  auto fill = [&](const std::string& text) {
    std::string out = replace_all(text, "{base}", base);
    out = replace_all(out, "{draft_phrase}", draft ? " as a draft" : "");
    return replace_all(out, "{draft_flag}", draft ? " --draft" : "");
  };
  return {fill(instructions), fill(user_message)};
}

PromptTemplate PromptTemplate::substitute_resolve_conflicts(std::string_view base_branch) const {
  std::string base = strip_remote_prefix(base_branch);
  return {replace_all(instructions, "{base_branch}", base), replace_all(user_message, "{base_branch}", base)};
}

PromptTemplate PromptTemplate::substitute_inline_commit(std::string_view branch_name, std::string_view staged_files,
                                                        std::optional<std::string_view> user_draft) const {
  std::string section;
  if (user_draft && !is_blank(*user_draft)) {
    section = "\n\nUser draft to refine:\n";
    section += trim(*user_draft);
  }
  return {substitute_inline_commit_placeholders(instructions, branch_name, staged_files, section),
          substitute_inline_commit_placeholders(user_message, branch_name, staged_files, section)};
}

std::string PromptTemplate::substitute_inline_commit_placeholders(std::string_view text, std::string_view branch_name,
                                                                  std::string_view staged_files,
                                                                  std::string_view user_draft_section) {
  const std::pair<std::string_view, std::string_view> fills[] = {
      {"{branch_name}", branch_name}, {"{staged_files}", staged_files}, {"{user_draft_section}", user_draft_section}};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (auto [placeholder, value] : fills) {
      if (text.substr(i).starts_with(placeholder)) {
        out += value;
        i += placeholder.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::string branch_naming_setup_instruction(std::string_view rule) {
  std::string_view trimmed = trim(rule);
  if (trimmed.empty()) trimmed = kDefaultBranchNamingRule;
  std::string out = "When you run `qz worktree rename-branch <branch-name>`, follow this branch naming convention exactly: ";
  out += trimmed;
  return out;
}

}  // namespace qz_settings
