#pragma once
// Turning text into vectors for the embedding store.
//
// `EmbeddingProvider` is the interface the embedding back-fill holds (one
// long-lived instance, shared by reference; `embed` may be called from any
// thread, never the main one: it blocks). `LocalEmbeddingProvider` runs
// bge-small-en-v1.5 on the CPU through onnxruntime, which is loaded at run
// time; when the library or the model cannot be had, `create` fails and the
// database simply keeps no embeddings.
//
//   auto provider = QZ_TRY(LocalEmbeddingProvider::create());
//   auto vectors = provider->embed({"User: hi\n\nAssistant: hello"});

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "embeddings/error.h"

namespace qz_embeddings {

class EmbeddingProvider {
 public:
  virtual ~EmbeddingProvider() = default;
  // One vector per text, in input order.
  virtual EmbedResult<std::vector<std::vector<float>>> embed(const std::vector<std::string>& texts) const = 0;
  virtual size_t dimensions() const = 0;
  virtual std::string_view model_id() const = 0;
};

inline constexpr std::string_view kLocalModelId = "bge-small-en-v1.5";
inline constexpr size_t kLocalDimensions = 384;
inline constexpr size_t kMaxInputTokens = 512;
inline constexpr size_t kBatchSize = 256;

struct LocalEmbeddingOptions {
  // Folder holding model.onnx and vocab.txt. Default: `default_model_dir()`.
  std::optional<std::filesystem::path> model_dir;
  // The onnxruntime shared library, a path or a name the dynamic loader
  // searches for. Default: `QZ_ONNXRUNTIME_PATH`, else "libonnxruntime.so.1".
  std::optional<std::string> onnxruntime_library;
  // Fetch missing model files over HTTPS from `model_url` (default
  // `QZ_EMBEDDING_MODEL_URL`, else the model's public hub folder).
  bool allow_download = true;
  std::optional<std::string> model_url;
};

// $XDG_CACHE_HOME/quorvex/models/bge-small-en-v1.5 (~/.cache when unset).
std::filesystem::path default_model_dir();

class LocalEmbeddingProvider final : public EmbeddingProvider {
 public:
  // Loads onnxruntime, the vocabulary and the model; may download the model
  // files first, which blocks for a long time on first use.
  static EmbedResult<std::unique_ptr<LocalEmbeddingProvider>> create(LocalEmbeddingOptions options = {});
  ~LocalEmbeddingProvider() override;

  EmbedResult<std::vector<std::vector<float>>> embed(const std::vector<std::string>& texts) const override;
  size_t dimensions() const override { return kLocalDimensions; }
  std::string_view model_id() const override { return kLocalModelId; }

 private:
  struct Impl;
  explicit LocalEmbeddingProvider(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qz_embeddings
