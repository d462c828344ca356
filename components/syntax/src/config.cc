#include "config.h"

#include "languages.h"
#include "syntax/language_keys.h"
#include "util/log.h"

namespace qz_syntax {

util::Result<std::shared_ptr<const HighlightConfiguration>> build_config(std::string key, const TSLanguage* language,
                                                                         std::string_view injections,
                                                                         std::string_view locals,
                                                                         std::string_view highlights) {
  auto program = QZ_TRY(QueryProgram::compile(language, injections, locals, highlights));
  auto config = std::make_shared<HighlightConfiguration>();
  config->key = std::move(key);
  config->language = language;
  config->program = std::move(program);
  return std::shared_ptr<const HighlightConfiguration>(std::move(config));
}

std::shared_ptr<const HighlightConfiguration> ConfigCache::get(std::string_view key) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(key); it != entries_.end()) return it->second;
  }
  auto built = builder_(key);
  std::shared_ptr<const HighlightConfiguration> entry;
  if (built) {
    entry = std::move(*built);
  } else {
    QZ_ERROR("tree-sitter query error for {}: {}", key, built.error());
  }
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(std::string(key), entry);
  return entry;
}

namespace {

util::Result<std::shared_ptr<const HighlightConfiguration>> build_for_key(std::string_view key) {
  std::optional<LanguageSource> source = language_source(key);
  // Keys without a grammar of their own stay plain text.
  if (!source) return std::shared_ptr<const HighlightConfiguration>();
  return build_config(std::string(key), source->language, source->injections, source->locals, source->highlights);
}

}  // namespace

std::shared_ptr<const HighlightConfiguration> cached_config(std::string_view language_name) {
  static ConfigCache cache(build_for_key);
  std::optional<std::string_view> key = canonical_lang_key(language_name);
  if (!key) return nullptr;
  return cache.get(*key);
}

}  // namespace qz_syntax
