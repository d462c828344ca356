#pragma once
// The texts of the built-in prompt templates.

#include <span>
#include <string_view>

#include "settings/routing_target.h"

namespace qz_settings::builtin_prompts {

struct StructuredPrompt {
  AiRoutingTarget target;
  std::string_view title;
  std::string_view goal;
  std::span<const std::string_view> steps;
  std::span<const std::string_view> done;
  std::string_view reply;
  std::string_view user_message;
};

// Texts of the built-in prompt templates.
inline constexpr std::string_view kInlineCommitInstructions[] = {R"QZ(Write a concise git commit message for the staged changes.)QZ",
R"QZ(Return only the commit message text.)QZ",
R"QZ(Use standard git commit format: a short subject line, followed by an optional blank line and body.)QZ",
R"QZ(Use the staged changes as the source of truth.)QZ",
R"QZ(If a user draft is provided, convert it into a final commit message and preserve only the underlying intent.)QZ",
R"QZ(Do not preserve explanatory prose, analysis, or narration from the draft.)QZ",
R"QZ(Do not mention the prompt, branch name, or staged summary unless they genuinely belong in the commit message.)QZ"};
inline constexpr std::string_view kReviewInstructions[] = {R"QZ(Use `qz worktree review-checklist --json` to inspect Quorvex in-app review threads when needed.)QZ",
R"QZ(Apply code updates directly in the worktree, then summarize which review items were addressed.)QZ",
R"QZ(Do not return JSON.)QZ",
R"QZ(Do not include compliments or affirmation; focus only on actionable issues, fixes, and rationale.)QZ",
R"QZ(Never ask for API keys. Use your existing CLI account session.)QZ"};
inline constexpr std::string_view kSharedRules[] = {R"QZ(- Use standard git plus the repository forge CLI for review operations: `gh` for GitHub, `glab` for GitLab.)QZ",
R"QZ(- Inspect the current repo and review request state before choosing commit messages, titles, bodies, or review replies.)QZ",
R"QZ(- Prefer repository conventions and existing templates when present.)QZ",
R"QZ(- Create meaningful commit boundaries: split unrelated changes into separate commits and keep each commit focused.)QZ",
R"QZ(- Use Conventional Commits for all new commits (`type(scope): summary` or `type: summary`; types: feat, fix, chore, docs, refactor, test, perf, build, ci, style).)QZ",
R"QZ(- Use explicit push logic: check upstream with `git rev-parse --abbrev-ref --symbolic-full-name @{upstream}`; if absent, run `git push --set-upstream origin HEAD`, else run `git push`.)QZ",
R"QZ(- Execute commands non-interactively and continue until the requested outcome is complete.)QZ",
R"QZ(- For multi-line review request content, write it to a temp file or heredoc and pass the file to the forge CLI instead of inline multi-line body text.)QZ",
R"QZ(- If a command fails, resolve the issue and retry rather than stopping early.)QZ"};
inline constexpr std::string_view kCreatePrSteps[] = {R"QZ(1. Inspect branch state first: run `git status --short`, `git diff --stat`, and review hunks as needed.)QZ",
R"QZ(2. If uncommitted changes exist, create meaningful commit(s): split unrelated work into separate commits and use concise imperative messages grounded in the diff.)QZ",
R"QZ(3. Publish the branch explicitly: run `git rev-parse --abbrev-ref --symbolic-full-name @{upstream}`; if it fails, run `git push --set-upstream origin HEAD`; otherwise run `git push`.)QZ",
R"QZ(4. Check for a review request template before drafting body content (for example `.github/pull_request_template.md`, `pull_request_template.md`, `.github/PULL_REQUEST_TEMPLATE/*`, or `.gitlab/merge_request_templates/*`). If a template exists, follow its structure and headings. Draft title/body from the actual diff, and only fill template sections with concrete details.)QZ",
R"QZ(5. If no template exists, use:)QZ",
R"QZ(## Summary)QZ",
R"QZ(- 2-4 bullets covering scope and key implementation changes.)QZ",
R"QZ(## Testing)QZ",
R"QZ(- List the commands you actually ran, or `- Not run (not requested)` if you did not run anything.)QZ",
R"QZ(6. Write the body to a temp file or heredoc, then create a review request{draft_phrase} targeting `{base}` with the right forge CLI. For GitHub use `gh pr create --base {base}{draft_flag} --title "<clear title>" --body-file <path>`. For GitLab use `body_file=<path>; glab mr create --target-branch {base}{draft_flag} --title "<clear title>" -d "$(cat "$body_file")" --yes` after checking `glab mr create --help` if needed.)QZ",
R"QZ(7. Use real newlines in the body file and never include literal `\n` escapes or inline multi-line body text.)QZ"};
inline constexpr std::string_view kCreatePrDone[] = {R"QZ(- The current branch is pushed to origin (with upstream configured if needed).)QZ",
R"QZ(- A pull request or merge request{draft_phrase} exists against `{base}` with a specific title and well-formatted markdown body.)QZ",
R"QZ(- If a review request template exists, the final body follows that template structure.)QZ"};
inline constexpr std::string_view kCommitPushSteps[] = {R"QZ(1. Inspect the current diff before choosing commit boundaries and messages.)QZ",
R"QZ(2. Commit all uncommitted changes in meaningful commit(s): split unrelated changes, keep each commit focused, and use concise imperative messages grounded in the diff.)QZ",
R"QZ(3. Push explicitly: run `git rev-parse --abbrev-ref --symbolic-full-name @{upstream}`; if it fails, run `git push --set-upstream origin HEAD`; otherwise run `git push`.)QZ"};
inline constexpr std::string_view kCommitPushDone[] = {R"QZ(- The working tree is clean.)QZ",
R"QZ(- The branch is pushed to origin (with upstream configured if needed).)QZ"};
inline constexpr std::string_view kResolveConflictsSteps[] = {R"QZ(1. Fetch the latest base branch: `git fetch origin {base_branch}`.)QZ",
R"QZ(2. Merge the base branch into the current branch: `git merge origin/{base_branch}`.)QZ",
R"QZ(3. Inspect the conflicted files and the competing changes before editing.)QZ",
R"QZ(4. Resolve every conflict carefully, preserving the intended final behavior from both sides.)QZ",
R"QZ(5. Run `git diff --check` and verify no conflict markers remain.)QZ",
R"QZ(6. Commit the merge resolution.)QZ",
R"QZ(7. Push explicitly: run `git rev-parse --abbrev-ref --symbolic-full-name @{upstream}`; if it fails, run `git push --set-upstream origin HEAD`; otherwise run `git push`.)QZ"};
inline constexpr std::string_view kResolveConflictsDone[] = {R"QZ(- There are no conflicted files left.)QZ",
R"QZ(- `git diff --check` is clean and no conflict markers remain.)QZ",
R"QZ(- The resolved branch is pushed upstream.)QZ"};
inline constexpr std::string_view kFixCiSteps[] = {R"QZ(1. Inspect the failing CI checks first (for example with `gh pr checks`, `gh run view <run-id> --log-failed`, `glab ci status`, or equivalent noninteractive logs) and identify the specific failing job or step.)QZ",
R"QZ(2. Determine the root cause before editing code.)QZ",
R"QZ(3. Implement the minimal fix needed for that root cause.)QZ",
R"QZ(4. Run the narrowest verification that proves the fix or meaningfully de-risks it.)QZ",
R"QZ(5. Commit the fix if changes were required.)QZ",
R"QZ(6. Push explicitly: run `git rev-parse --abbrev-ref --symbolic-full-name @{upstream}`; if it fails, run `git push --set-upstream origin HEAD`; otherwise run `git push`.)QZ"};
inline constexpr std::string_view kFixCiDone[] = {R"QZ(- The CI failure has an identified root cause.)QZ",
R"QZ(- The branch includes the minimal fix needed.)QZ",
R"QZ(- You can report the verification you actually ran.)QZ"};
inline constexpr std::string_view kFixMergeBlockedSteps[] = {R"QZ(1. Inspect the current review request and mergeability state first using the forge CLI or API (for example `gh pr view --json mergeStateStatus,mergeable,reviewDecision,statusCheckRollup,commits`, `gh pr checks`, `glab mr view`, or equivalent noninteractive commands).)QZ",
R"QZ(2. Identify the specific merge blocker before editing: signed-commit requirements, required approvals, unresolved conversations, pending/failing checks, branch protection, deployment gates, conflicts, or another policy.)QZ",
R"QZ(3. Report the blocker clearly to the user before or alongside any fix attempt.)QZ",
R"QZ(4. If the blocker can be fixed locally, implement the minimal fix needed. For commit-signature failures, inspect the commit history and use the repository's established signing workflow before rewriting commits.)QZ",
R"QZ(5. Run the narrowest verification that proves the fix or meaningfully de-risks it.)QZ",
R"QZ(6. Commit any code/config changes if needed.)QZ",
R"QZ(7. Push explicitly: run `git rev-parse --abbrev-ref --symbolic-full-name @{upstream}`; if it fails, run `git push --set-upstream origin HEAD`; otherwise run `git push`.)QZ",
R"QZ(8. If the blocker cannot be fixed locally, do not make speculative edits; explain the external/manual action required.)QZ"};
inline constexpr std::string_view kFixMergeBlockedDone[] = {R"QZ(- The concrete merge blocker has been identified and reported.)QZ",
R"QZ(- Any local fix is minimal, verified as narrowly as practical, committed when needed, and pushed.)QZ",
R"QZ(- If no local fix is possible, the required manual/external action is clear.)QZ"};
inline constexpr std::string_view kFixCommentsSteps[] = {R"QZ(1. Inspect every unresolved review thread on the review request before responding.)QZ",
R"QZ(2. For each thread, decide whether a code change is required.)QZ",
R"QZ(3. Implement all required code changes first (minimal fixes only), then run relevant verification when practical.)QZ",
R"QZ(4. Commit the fix set with meaningful commit boundaries.)QZ",
R"QZ(5. Push explicitly: run `git rev-parse --abbrev-ref --symbolic-full-name @{upstream}`; if it fails, run `git push --set-upstream origin HEAD`; otherwise run `git push`.)QZ",
R"QZ(6. After the push, reply directly to every unresolved thread: for fixed threads, summarize what changed (with relevant files/functions/tests); for no-change threads, explain the code-level rationale.)QZ",
R"QZ(7. After direct replies are posted, resolve the threads.)QZ",
R"QZ(8. Do not leave any unresolved thread without a direct reply.)QZ"};
inline constexpr std::string_view kFixCommentsDone[] = {R"QZ(- Every unresolved review thread has a direct reply.)QZ",
R"QZ(- Required code changes are committed and pushed before posting thread replies.)QZ",
R"QZ(- No thread is marked resolved without either a concrete fix or a clear rationale.)QZ"};
inline constexpr std::string_view kFixChangesSteps[] = {R"QZ(1. Inspect the requested-changes review and related review request discussion before editing.)QZ",
R"QZ(2. Identify every requested change and decide whether each requires a code update or a rationale-only reply.)QZ",
R"QZ(3. Implement all required code changes first, keeping edits minimal and focused.)QZ",
R"QZ(4. Run relevant verification when practical.)QZ",
R"QZ(5. Commit the fix set with meaningful commit boundaries.)QZ",
R"QZ(6. Push explicitly: run `git rev-parse --abbrev-ref --symbolic-full-name @{upstream}`; if it fails, run `git push --set-upstream origin HEAD`; otherwise run `git push`.)QZ",
R"QZ(7. Reply to the requested-changes review or its relevant threads with what changed, including files/functions/tests when useful.)QZ",
R"QZ(8. Do not mark work complete until each requested change has either a fix or a clear code-level rationale.)QZ"};
inline constexpr std::string_view kFixChangesDone[] = {R"QZ(- Every requested change has been handled with a code fix or a direct rationale.)QZ",
R"QZ(- Required code changes are committed and pushed.)QZ",
R"QZ(- The final response identifies what was changed and what verification ran.)QZ"};
inline constexpr StructuredPrompt kStructured[] = {
    {AiRoutingTarget::CreatePr, R"QZ(Create Review Request)QZ", R"QZ(Open a high-signal pull request or merge request from the current branch.)QZ", kCreatePrSteps, kCreatePrDone, R"QZ(Output only the final review request URL.)QZ", R"QZ(Let's open a review request.)QZ"},
    {AiRoutingTarget::CommitPush, R"QZ(Commit & Push)QZ", R"QZ(Commit current work with meaningful commit boundaries and push cleanly.)QZ", kCommitPushSteps, kCommitPushDone, R"QZ(Briefly report the commit(s) you created and confirm the push completed.)QZ", R"QZ(Ship it: commit and push.)QZ"},
    {AiRoutingTarget::ResolveConflicts, R"QZ(Resolve Merge Conflicts)QZ", R"QZ(Resolve merge conflicts between this branch and `origin/{base_branch}` without regressing the intended behavior.)QZ", kResolveConflictsSteps, kResolveConflictsDone, R"QZ(Briefly summarize which files were resolved and confirm the push status.)QZ", R"QZ(Let's resolve conflicts and ship the update.)QZ"},
    {AiRoutingTarget::FixCi, R"QZ(Fix CI Failures)QZ", R"QZ(Get the review request back to a green or clearly improved CI state.)QZ", kFixCiSteps, kFixCiDone, R"QZ(Summarize the failing check, root cause, fix, and verification.)QZ", R"QZ(Let's get CI green again.)QZ"},
    {AiRoutingTarget::FixMergeBlocked, R"QZ(Fix Blocked Merge)QZ", R"QZ(Determine why the review request is merge-blocked, report the concrete blocker, and fix it when it can be fixed from this worktree.)QZ", kFixMergeBlockedSteps, kFixMergeBlockedDone, R"QZ(Summarize the blocker, whether you fixed it, what changed, and what verification ran.)QZ", R"QZ(Find out why merging is blocked and fix it if possible.)QZ"},
    {AiRoutingTarget::FixComments, R"QZ(Address Review Threads)QZ", R"QZ(Process every unresolved review thread end-to-end with concrete fixes or clear rationale.)QZ", kFixCommentsSteps, kFixCommentsDone, R"QZ(Summarize each thread and whether it required a code change or rationale-only reply.)QZ", R"QZ(Let's clear every unresolved review comment.)QZ"},
    {AiRoutingTarget::FixChanges, R"QZ(Fix Requested Changes)QZ", R"QZ(Address the review request's requested-changes review with concrete code updates or clear technical rationale.)QZ", kFixChangesSteps, kFixChangesDone, R"QZ(Summarize each requested change, the fix or rationale, and the verification.)QZ", R"QZ(Let's address the requested changes.)QZ"},
};

}  // namespace qz_settings::builtin_prompts
