#pragma once
// The document of `~/.quorvex/notifications.json`: per worktree, whether an
// agent waits for the user and why, and whether a finished turn is unseen.
//
// Written pretty-printed with two-space indentation and no final line feed:
//
//   {
//     "entries": [
//       {
//         "worktree_path": "/src/app",
//         "attention": "Completion",
//         "finished_unseen": true
//       }
//     ]
//   }
//
// Read leniently: the document may also be a one-element array holding the
// entry list, an entry may be an array [path, attention, finished_unseen]
// (one to three values), and an attention may be null, a name, or
// {"Name": null}. Duplicate keys, unknown attention names and wrong types
// fail the whole document.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/types.h"
#include "util/error.h"

namespace qz_agent {

struct PersistedNotificationEntry {
  std::string worktree_path;
  std::optional<NotificationAttention> attention;
  bool finished_unseen = false;
  bool operator==(const PersistedNotificationEntry&) const = default;
};

struct PersistedNotifications {
  std::vector<PersistedNotificationEntry> entries;
  bool operator==(const PersistedNotifications&) const = default;
};

util::Result<PersistedNotifications> parse_persisted_notifications(std::string_view text);

// Fails with "path contains invalid UTF-8 characters" when a path is not
// valid UTF-8 (callers drop such entries before writing).
util::Result<std::string> serialize_persisted_notifications(const PersistedNotifications& document);

}  // namespace qz_agent
