#pragma once
// Cutting a conversation's messages into chunks worth embedding.
//
// A user message directly followed by an assistant message becomes one
// "User: ...\n\nAssistant: ..." chunk stored under the user message's id;
// any other message longer than 100 bytes becomes a chunk of its own; the
// rest is skipped. Chunk texts are cut to 2000 bytes on a UTF-8 boundary.

#include <string>
#include <string_view>
#include <vector>

namespace qz_embeddings {

enum class EmbeddingSourceKind { ChatMessage = 0, ConversationMessage = 1 };

struct EmbeddingChunk {
  std::string text;
  std::string ref_id;
  std::string context_header;
  EmbeddingSourceKind source_kind = EmbeddingSourceKind::ConversationMessage;
  bool operator==(const EmbeddingChunk&) const = default;
};

struct ChunkInputMessage {
  std::string id;
  std::string role;
  std::string content;
};

inline constexpr size_t kMaxChunkBytes = 2000;
inline constexpr size_t kMinSingleMessageBytes = 100;

std::vector<EmbeddingChunk> chunk_turn_pairs_with_context(std::string_view context_header, EmbeddingSourceKind kind,
                                                          const std::vector<ChunkInputMessage>& messages);

// The longest prefix of at most `max_bytes` that ends on a character boundary.
std::string_view cut_at_char_boundary(std::string_view text, size_t max_bytes);

}  // namespace qz_embeddings
