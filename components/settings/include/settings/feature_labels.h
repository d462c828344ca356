#pragma once
// Clean one-line feature labels for worktrees and tidy shell-tab titles.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "settings/enum_table.h"
#include "settings/project.h"

namespace qz_settings {

enum class FeatureLabelSource : uint8_t { Manual, Automatic, FirstPrompt, PullRequest, Fallback };

inline constexpr size_t kFeatureLabelMaxChars = 72;

// White space collapsed, decoration stripped at both ends, cut to 72
// characters (at a word break past byte 35 when there is one); absent when
// nothing is left.
std::optional<std::string> normalize_feature_label(std::string_view text);

std::pair<std::string, FeatureLabelSource> resolved_label(const WorktreeFeatureLabel& label,
                                                          std::optional<std::string_view> live_pr_title,
                                                          bool cached_pr_label_allowed, std::string_view fallback);

// Trimmed; a blank title becomes absent.
void normalize_shell_tab_custom_title(std::optional<std::string>& title);

}  // namespace qz_settings
