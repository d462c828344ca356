// What a notification carries for navigation, and what a click on it (or on
// one of its buttons) asks the application to do.

#include <charconv>

#include "agent/notification_platform.h"

namespace qz_agent {

std::optional<NotificationNavigationMetadata> NotificationNavigationMetadata::from_notification_target(
    const std::optional<std::string>& worktree_path, const std::optional<std::string>& terminal_id,
    const std::optional<std::string>& workspace_id, bool allow_option_actions,
    const NotificationUserInputRequest* user_input) {
  if (!worktree_path || !terminal_id) return std::nullopt;
  NotificationNavigationMetadata metadata{*worktree_path, *terminal_id, workspace_id, std::nullopt, allow_option_actions};
  if (user_input) metadata.user_input = *user_input;
  return metadata;
}

PendingNavigation NotificationNavigationMetadata::pending_navigation_for_action(std::string_view action) const {
  PendingNavigation navigation{worktree_path, terminal_id, workspace_id, std::nullopt, user_input, action == kChooseAction};
  if (action.size() < kOptionActionPrefix.size() || !action.starts_with(kOptionActionPrefix)) return navigation;
  std::string_view rest = action;
  while (rest.starts_with(kOptionActionPrefix)) rest.remove_prefix(kOptionActionPrefix.size());
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return navigation;
  uint64_t index = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
  if (ec != std::errc() || end != rest.data() + rest.size()) return navigation;
  if (!user_input || user_input->questions.empty()) return navigation;
  const NotificationUserInputQuestion& question = user_input->questions.front();
  if (index >= question.options.size()) return navigation;
  navigation.selected_option =
      SelectedNotificationOption{user_input->request_id, question.id, question.options[index].id};
  return navigation;
}

std::vector<NotificationAction> notification_actions(const std::optional<NotificationNavigationMetadata>& metadata) {
  if (!metadata || !metadata->user_input || metadata->user_input->questions.empty()) return {};
  const auto& questions = metadata->user_input->questions;
  const NotificationUserInputQuestion& first = questions.front();
  if (!metadata->allow_option_actions || questions.size() != 1 || first.multi_select || first.options.size() > 3) {
    return {{std::string(kChooseAction), "Choose\u2026"}};
  }
  std::vector<NotificationAction> actions;
  for (size_t i = 0; i < first.options.size(); ++i) {
    actions.push_back({std::string(kOptionActionPrefix) + std::to_string(i), first.options[i].label});
  }
  return actions;
}

std::string escape_notification_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace qz_agent
