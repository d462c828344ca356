#pragma once
// The body text of agent notifications: which part of a hook's notification
// context to show, with markdown rendered to plain text, tables and table
// debris removed and white space collapsed. Pure functions.

#include <optional>
#include <string>
#include <string_view>

#include "agent/types.h"

namespace qz_agent {

// The excerpt, else the title, else a line about the user-input request,
// else "Approval requested for <tool>."; nothing when none yields text.
std::optional<std::string> notification_body(const HookNotificationContext* context);

// Markdown to display text: one line per block or line break, table
// contents and markup dropped, runs of white space collapsed.
std::string normalize_notification_display_text(std::string_view markdown);

// Appends a line feed unless the buffer is empty or ends in white space.
void push_notification_text_boundary(std::string& buffer);

}  // namespace qz_agent
