#include <gtest/gtest.h>

#include "settings/prompt_templates.h"

namespace qz_settings {
namespace {

using T = AiRoutingTarget;

TEST(PromptTemplates, CreatePrDraftPlaceholders) {
  auto base = default_prompt_template(T::CreatePr);
  auto draft = base.substitute_create_pr("main", true);
  EXPECT_NE(draft.instructions.find("gh pr create --base main --draft --title"), std::string::npos);
  EXPECT_NE(draft.instructions.find("create a review request as a draft targeting `main`"), std::string::npos);
  auto plain = base.substitute_create_pr("main", false);
  EXPECT_NE(plain.instructions.find("gh pr create --base main --title"), std::string::npos);
  EXPECT_NE(plain.instructions.find("create a review request targeting `main`"), std::string::npos);
  EXPECT_EQ(plain.instructions.find("{"), plain.instructions.find("{upstream}"));
  EXPECT_EQ(plain.user_message, "Let's open a review request.");
  // The passes run one after another: a base holding a placeholder is filled later.
  EXPECT_EQ((PromptTemplate{"{base}", ""}.substitute_create_pr("{draft_flag}", true).instructions), " --draft");
}

TEST(PromptTemplates, StructuredLayout) {
  auto t = default_prompt_template(T::CommitPush);
  EXPECT_TRUE(t.instructions.starts_with("Commit & Push\n\nGoal:\nCommit current work"));
  EXPECT_NE(t.instructions.find("\n\nRules:\n- Use standard git plus"), std::string::npos);
  EXPECT_TRUE(t.instructions.ends_with(
      "\n\nReply:\nBriefly report the commit(s) you created and confirm the push completed."));
  EXPECT_EQ(t.user_message, "Ship it: commit and push.");
  EXPECT_EQ(default_prompt_template(T::SessionDefault), PromptTemplate{});
  EXPECT_TRUE(default_prompt_template(T::Review).user_message.empty());
}

TEST(PromptTemplates, ResolveConflictsStripsRemotePrefix) {
  auto t = default_prompt_template(T::ResolveConflicts);
  auto a = t.substitute_resolve_conflicts(" refs/remotes/origin/dev ");
  EXPECT_EQ(a, t.substitute_resolve_conflicts("origin/dev"));
  EXPECT_EQ(a, t.substitute_resolve_conflicts("dev"));
  EXPECT_NE(a.instructions.find("git fetch origin dev"), std::string::npos);
}

TEST(PromptTemplates, InlineCommitOnePass) {
  auto t = default_prompt_template(T::InlineCommit);
  EXPECT_EQ(t.substitute_inline_commit("b", "files", std::string_view("  ")).user_message,
            "Branch: b\n\nStaged file summary:\nfiles");
  EXPECT_EQ(t.substitute_inline_commit("b", "files", std::string_view("  fix it ")).user_message,
            "Branch: b\n\nStaged file summary:\nfiles\n\nUser draft to refine:\nfix it");
  EXPECT_EQ(PromptTemplate::substitute_inline_commit_placeholders("{staged_files}{branch_name}{staged_files}",
                                                                  "{staged_files}", "S", ""),
            "S{staged_files}S");
}

TEST(PromptTemplates, BranchNamingInstruction) {
  EXPECT_EQ(branch_naming_setup_instruction("   "),
            std::string("When you run `qz worktree rename-branch <branch-name>`, follow this branch naming convention "
                        "exactly: ") +
                std::string(kDefaultBranchNamingRule));
  EXPECT_TRUE(branch_naming_setup_instruction(" x/ ").ends_with("exactly: x/"));
}

}  // namespace
}  // namespace qz_settings
