#pragma once
// Highlight configurations and their process-wide cache.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "query_program.h"
#include "syntax/highlighter.h"

namespace qz_syntax {

struct HighlightConfiguration {
  std::string key;
  const TSLanguage* language = nullptr;
  std::unique_ptr<QueryProgram> program;
};

// Builds a configuration from a grammar and its three query texts.
util::Result<std::shared_ptr<const HighlightConfiguration>> build_config(std::string key, const TSLanguage* language,
                                                                         std::string_view injections,
                                                                         std::string_view locals,
                                                                         std::string_view highlights);

// Configurations by canonical key. Building runs outside the lock (two
// threads may build the same key; the last insertion wins). A key whose
// build fails is remembered as failed: it is reported once and not built again.
class ConfigCache {
 public:
  using Builder = std::function<util::Result<std::shared_ptr<const HighlightConfiguration>>(std::string_view key)>;

  explicit ConfigCache(Builder builder) : builder_(std::move(builder)) {}

  std::shared_ptr<const HighlightConfiguration> get(std::string_view key);

 private:
  Builder builder_;
  std::mutex mutex_;
  // A null entry marks a failed build.
  std::map<std::string, std::shared_ptr<const HighlightConfiguration>, std::less<>> entries_;
};

}  // namespace qz_syntax
