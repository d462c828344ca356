#pragma once
// Repair of legacy chat view state kept in conversation metadata.
//
// Older databases keep a whole saved chat view, transcript included, as a
// JSON text at "quorvex" → "chat_view_state_json" of a conversation's
// metadata. These functions turn that transcript into durable turns and
// items, trim the heavy entries once the transcript is durable, and mark
// snapshots that yield nothing. `Database` runs the back-fill at every open
// and the prune on request; these building blocks run on the database thread.

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qz_db/error.h"
#include "qz_db/types.h"

namespace qz_db::conversation_legacy_repair {

DbResult<uint64_t> trimmable_conversation_view_state_count_for_repair(sqlite3* conn);
DbResult<uint64_t> estimated_trimmed_conversation_view_state_bytes_for_repair(sqlite3* conn);
// The snapshot text, when the metadata holds one as a JSON string.
DbResult<std::optional<std::string>> legacy_chat_view_state_snapshot_json_for_repair(std::string_view metadata);
DbResult<bool> conversation_has_durable_transcript_content_for_repair(sqlite3* conn, std::string_view conversation_id);
// Turns and items built from the snapshot's transcript; nothing when it
// cannot be read or yields no item.
std::optional<ConversationTranscript> durable_records_from_legacy_chat_view_state_for_repair(
    std::string_view conversation_id, std::string_view snapshot);
// The metadata without the snapshot's heavy entries; nothing when the
// metadata becomes empty.
DbResult<std::optional<std::string>> trimmed_conversation_metadata_json_for_repair(std::string_view metadata);
DbResult<std::string> mark_legacy_chat_view_state_unmaterializable_for_repair(std::string_view metadata);

}  // namespace qz_db::conversation_legacy_repair
