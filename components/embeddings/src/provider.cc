#include "embeddings/provider.h"

#include <cmath>

#include <fmt/format.h>

#include "onnx_runtime.h"
#include "util/env.h"
#include "util/fs.h"
#include "util/log.h"
#include "util/paths.h"
#include "util/process.h"
#include "wordpiece.h"

namespace qz_embeddings {
namespace {

constexpr const char* kDefaultModelUrl = "https://huggingface.co/BAAI/bge-small-en-v1.5/resolve/main/";

std::string env_or(const char* name, std::string_view fallback) {
  return std::string(util::env::non_empty(name).value_or(fallback));
}

// Downloads `remote` (relative to the model folder's URL) into `target`
// through a temporary file, so a broken transfer never looks like a model.
EmbedResult<void> download(const std::string& base_url, const std::string& remote, const std::filesystem::path& target) {
  std::filesystem::path partial = target;
  partial += ".partial";
  util::process::Command curl("curl", {"--fail", "--silent", "--show-error", "--location", "--proto", "=https",
                                       "--output", partial.string(), base_url + remote});
  QZ_INFO("downloading {} into {}", remote, target.parent_path().string());
  auto ran = util::process::run(curl, {.timeout = std::chrono::minutes(20)});
  if (!ran) return embed_fail(ran.error().to_string());
  if (!ran->status.success()) {
    std::filesystem::remove(partial);
    return embed_fail(fmt::format("download of {} failed: {}", remote, ran->stderr_text));
  }
  std::error_code ec;
  std::filesystem::rename(partial, target, ec);
  if (ec) return embed_fail(fmt::format("cannot store {}: {}", target.string(), ec.message()));
  return {};
}

EmbedResult<void> ensure_model_files(const std::filesystem::path& dir, const LocalEmbeddingOptions& options) {
  struct File {
    const char* local;
    const char* remote;
  };
  for (File file : {File{"model.onnx", "onnx/model.onnx"}, File{"vocab.txt", "vocab.txt"}}) {
    if (std::filesystem::exists(dir / file.local)) continue;
    if (!options.allow_download) return embed_fail(fmt::format("{} is missing from {}", file.local, dir.string()));
    if (auto made = util::fs::create_dirs(dir); !made) return embed_fail(made.error().to_string());
    auto fetched = download(options.model_url.value_or(env_or("QZ_EMBEDDING_MODEL_URL", kDefaultModelUrl)),
                            file.remote, dir / file.local);
    if (!fetched) return fetched;
  }
  return {};
}

}  // namespace

std::filesystem::path default_model_dir() {
  std::filesystem::path cache = env_or("XDG_CACHE_HOME", "");
  if (cache.empty() || !cache.is_absolute()) cache = util::paths::home_dir() / ".cache";
  return cache / "quorvex" / "models" / std::string(kLocalModelId);
}

struct LocalEmbeddingProvider::Impl {
  WordPieceTokenizer tokenizer;
  std::unique_ptr<ort::Session> session;
};

LocalEmbeddingProvider::LocalEmbeddingProvider(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LocalEmbeddingProvider::~LocalEmbeddingProvider() = default;

EmbedResult<std::unique_ptr<LocalEmbeddingProvider>> LocalEmbeddingProvider::create(LocalEmbeddingOptions options) {
  std::filesystem::path dir = options.model_dir.value_or(default_model_dir());
  if (auto files = ensure_model_files(dir, options); !files) return std::unexpected(files.error());
  auto tokenizer = WordPieceTokenizer::load(dir / "vocab.txt");
  if (!tokenizer) return std::unexpected(tokenizer.error());
  std::string library = options.onnxruntime_library.value_or(env_or("QZ_ONNXRUNTIME_PATH", "libonnxruntime.so.1"));
  auto session = ort::Session::create(library, (dir / "model.onnx").string());
  if (!session) return std::unexpected(session.error());
  auto impl = std::make_unique<Impl>(Impl{std::move(*tokenizer), std::move(*session)});
  return std::unique_ptr<LocalEmbeddingProvider>(new LocalEmbeddingProvider(std::move(impl)));
}

EmbedResult<std::vector<std::vector<float>>> LocalEmbeddingProvider::embed(const std::vector<std::string>& texts) const {
  std::vector<std::vector<float>> vectors;
  vectors.reserve(texts.size());
  for (size_t start = 0; start < texts.size(); start += kBatchSize) {
    size_t end = std::min(texts.size(), start + kBatchSize);
    std::vector<std::vector<int64_t>> encoded;
    size_t seq = 0;
    for (size_t i = start; i < end; ++i) {
      encoded.push_back(impl_->tokenizer.encode(texts[i], kMaxInputTokens));
      seq = std::max(seq, encoded.back().size());
    }
    const size_t batch = encoded.size();
    std::vector<int64_t> ids(batch * seq, impl_->tokenizer.pad_id()), mask(batch * seq, 0), types(batch * seq, 0);
    for (size_t b = 0; b < batch; ++b) {
      for (size_t t = 0; t < encoded[b].size(); ++t) {
        ids[b * seq + t] = encoded[b][t];
        mask[b * seq + t] = 1;
      }
    }
    auto output = impl_->session->run({{"input_ids", &ids}, {"attention_mask", &mask}, {"token_type_ids", &types}},
                                      static_cast<int64_t>(batch), static_cast<int64_t>(seq));
    if (!output) return std::unexpected(output.error());
    const auto& shape = output->shape;
    if (shape.size() != 3 || shape[0] != static_cast<int64_t>(batch) || shape[2] != static_cast<int64_t>(kLocalDimensions)) {
      return embed_fail(fmt::format("unexpected model output shape [{}]", fmt::join(shape, ", ")));
    }
    // The first token's ([CLS]) hidden state, scaled to unit length.
    for (size_t b = 0; b < batch; ++b) {
      const float* cls = output->values.data() + b * static_cast<size_t>(shape[1]) * kLocalDimensions;
      double norm = 0;
      for (size_t k = 0; k < kLocalDimensions; ++k) norm += static_cast<double>(cls[k]) * cls[k];
      float scale = static_cast<float>(1.0 / (std::sqrt(norm) + 1e-12));
      std::vector<float> v(kLocalDimensions);
      for (size_t k = 0; k < kLocalDimensions; ++k) v[k] = cls[k] * scale;
      vectors.push_back(std::move(v));
    }
  }
  return vectors;
}

}  // namespace qz_embeddings
