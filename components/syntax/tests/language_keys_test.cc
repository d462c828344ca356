#include "syntax/language_keys.h"

#include <gtest/gtest.h>

namespace qz_syntax {
namespace {

TEST(LanguageKeys, AliasesAreExactAndCaseSensitive) {
  EXPECT_EQ(canonical_lang_key("rust"), "rs");
  EXPECT_EQ(canonical_lang_key("h"), "c");
  EXPECT_EQ(canonical_lang_key("c++"), "cpp");
  EXPECT_EQ(canonical_lang_key("containerfile"), "dockerfile");
  EXPECT_EQ(canonical_lang_key("dockerfile"), "dockerfile");
  EXPECT_EQ(canonical_lang_key("json5"), "json");
  EXPECT_EQ(canonical_lang_key("tsx"), "tsx");
  EXPECT_EQ(canonical_lang_key("Rust"), std::nullopt);
  EXPECT_EQ(canonical_lang_key(""), std::nullopt);
  EXPECT_EQ(canonical_lang_key("scss"), std::nullopt);
}

TEST(LanguageKeys, FenceHints) {
  struct Case {
    std::string_view hint;
    std::optional<std::string_view> key;
  };
  const Case cases[] = {
      {"  ```TypeScript```  ", "ts"},
      {"language-python", "py"},
      {"{.rust}", "rs"},
      {"js, linenos=true", "js"},
      {"{js}", "js"},
      {"c++", "cpp"},
      {"C#", "csharp"},
      {"rust ignore", "rs"},
      {"py\u00a0title=x", "py"},
      {"language-", std::nullopt},  // the prefix alone is kept, and is no key
      {"text", std::nullopt},
      {"plaintext", std::nullopt},
      {"", std::nullopt},
      {"```", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(canonical_language_hint(c.hint), c.key) << c.hint;
}

TEST(LanguageKeys, PathHints) {
  struct Case {
    std::string_view path;
    std::optional<std::string> hint;
  };
  const Case cases[] = {
      {"src/main.RS", "rs"},
      {"/x/.env.local", "env"},
      {".env", "env"},
      {".envrc", ".envrc"},
      {"home/.bashrc", ".bashrc"},
      {"Containerfile", "containerfile"},
      {"docker/Dockerfile", "dockerfile"},
      {"archive.tar.gz", "gz"},
      {"name.", ""},
      {"a/b/", "b"},
      {"", std::nullopt},
      {"a/..", std::nullopt},
      {"bad\xff.rs", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(language_hint_from_path(c.path), c.hint) << c.path;
}

TEST(LanguageKeys, FakePaths) {
  EXPECT_EQ(fake_path_for_language_hint("tsx"), "snippet.tsx");
  EXPECT_EQ(fake_path_for_language_hint("language-rust"), "snippet.rs");
  EXPECT_EQ(fake_path_for_language_hint("brainfuck"), "snippet.txt");
  EXPECT_EQ(fake_path_for_language_hint(std::nullopt), "snippet.txt");
}

}  // namespace
}  // namespace qz_syntax
