#pragma once
// Bringing a freshly read settings document up to date. Load runs these in
// this order on every load (never on the first-run document); each leaves a
// document it already migrated unchanged, except where noted.

#include "settings/app_settings.h"

namespace qz_settings {

// Retires "aider", adds missing built-in presets, repairs old commands.
void migrate_tools(AppSettings& settings);
// Folds the older global bypass switches into the per-provider ones.
void fold_legacy_permission_bypass(AppSettings& settings);
// Follows the default tool, sanitises, converts routing older than version
// 2, and makes the default tool follow the session provider (every load).
void migrate_ai_routing(AppSettings& settings);
// Converts the per-target choices of one older override into its fields.
void convert_legacy_override(AiRoutingOverride& override_);
// Re-derives the experimental providers (every load).
void migrate_experimental_settings(AppSettings& settings);
void migrate_notification_delivery(AppSettings& settings);
void migrate_sidebar_layout_to_global(AppSettings& settings);
void migrate_live_edits(AppSettings& settings);

// All of the above in load order.
void run_migrations(AppSettings& settings);

}  // namespace qz_settings
