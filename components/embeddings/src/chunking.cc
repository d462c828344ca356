#include "embeddings/chunking.h"

namespace qz_embeddings {

std::string_view cut_at_char_boundary(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t n = max_bytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

std::vector<EmbeddingChunk> chunk_turn_pairs_with_context(std::string_view context_header, EmbeddingSourceKind kind,
                                                          const std::vector<ChunkInputMessage>& messages) {
  std::vector<EmbeddingChunk> chunks;
  size_t i = 0;
  while (i < messages.size()) {
    const ChunkInputMessage& message = messages[i];
    if (message.role == "user" && i + 1 < messages.size() && messages[i + 1].role == "assistant") {
      std::string joined = "User: " + message.content + "\n\nAssistant: " + messages[i + 1].content;
      chunks.push_back({std::string(cut_at_char_boundary(joined, kMaxChunkBytes)), message.id,
                        std::string(context_header), kind});
      i += 2;
      continue;
    }
    if (message.content.size() > kMinSingleMessageBytes) {
      chunks.push_back({std::string(cut_at_char_boundary(message.content, kMaxChunkBytes)), message.id,
                        std::string(context_header) + ", " + message.role, kind});
    }
    ++i;
  }
  return chunks;
}

}  // namespace qz_embeddings
