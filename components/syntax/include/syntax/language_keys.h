#pragma once
// Language keys: file paths, code-fence info strings and tools' language
// guesses all reduce to one canonical key ("rs", "ts", "py", ...), the key
// under which the highlighter keeps its configurations.
//
//   canonical_language_hint("```TypeScript ")  -> "ts"
//   language_hint_from_path("src/main.RS")     -> "rs"
//   fake_path_for_language_hint("tsx")         -> "snippet.tsx"

#include <optional>
#include <string>
#include <string_view>

namespace qz_syntax {

// The canonical key of an alias (exact, case-sensitive), or nothing.
std::optional<std::string_view> canonical_lang_key(std::string_view name);

// The canonical key of a code-fence or tool hint ("language-python {.x}").
std::optional<std::string_view> canonical_language_hint(std::string_view hint);

// A lower-case hint from a file path: the extension, "env" for .env files, or
// the whole file name when it has no extension. Not canonicalised.
std::optional<std::string> language_hint_from_path(std::string_view path);

// "snippet." followed by the hint's canonical key, or "snippet.txt".
std::string fake_path_for_language_hint(std::optional<std::string_view> hint);

}  // namespace qz_syntax
