#include "syntax/language_keys.h"

#include <algorithm>
#include <array>
#include <utility>

#include "util/utf8.h"

namespace qz_syntax {
namespace {

struct Alias {
  std::string_view alias;
  std::string_view key;
};

constexpr Alias kAliases[] = {
    {"c", "c"},           {"h", "c"},
    {"rs", "rs"},         {"rust", "rs"},
    {"py", "py"},         {"pyi", "py"},          {"python", "py"},
    {"js", "js"},         {"mjs", "js"},          {"cjs", "js"},        {"jsx", "js"},
    {"node", "js"},       {"nodejs", "js"},       {"javascript", "js"},
    {"ts", "ts"},         {"mts", "ts"},          {"cts", "ts"},        {"typescript", "ts"},
    {"tsx", "tsx"},
    {"sh", "sh"},         {"zsh", "sh"},          {"env", "sh"},        {"bash", "sh"},
    {"shell", "sh"},      {"dotenv", "sh"},       {"console", "sh"},
    {"go", "go"},         {"golang", "go"},
    {"rb", "rb"},         {"ruby", "rb"},
    {"md", "md"},         {"mdx", "md"},          {"markdown", "md"},
    {"cc", "cpp"},        {"hh", "cpp"},          {"cpp", "cpp"},       {"cxx", "cpp"},
    {"hpp", "cpp"},       {"hxx", "cpp"},         {"c++", "cpp"},       {"cplusplus", "cpp"},
    {"css", "css"},
    {"lua", "lua"},
    {"php", "php"},
    {"tf", "hcl"},        {"hcl", "hcl"},         {"tfvars", "hcl"},    {"terraform", "hcl"},
    {"xml", "xml"},
    {"vue", "vue"},
    {"json", "json"},     {"jsonc", "json"},      {"json5", "json"},
    {"toml", "toml"},
    {"htm", "html"},      {"html", "html"},
    {"yml", "yaml"},      {"yaml", "yaml"},
    {"java", "java"},
    {"dart", "dart"},
    {"swift", "swift"},
    {"astro", "astro"},
    {"kt", "kotlin"},     {"kts", "kotlin"},      {"kotlin", "kotlin"},
    {"cs", "csharp"},     {"c#", "csharp"},       {"csharp", "csharp"},
    {"docker", "dockerfile"}, {"dockerfile", "dockerfile"}, {"containerfile", "dockerfile"},
};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view strip_chars(std::string_view text, std::string_view chars, bool leading, bool trailing) {
  while (leading && !text.empty() && chars.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (trailing && !text.empty() && chars.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  return text;
}

// Everything before the first white-space character.
std::string_view first_word(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto decoded = util::utf8::decode(text.substr(i));
    if (util::utf8::is_whitespace(decoded.scalar)) break;
    i += decoded.length;
  }
  return text.substr(0, i);
}

}  // namespace

std::optional<std::string_view> canonical_lang_key(std::string_view name) {
  for (const Alias& a : kAliases) {
    if (a.alias == name) return a.key;
  }
  return std::nullopt;
}

std::optional<std::string_view> canonical_language_hint(std::string_view hint) {
  std::string_view text = util::utf8::trim_whitespace(hint);
  text = strip_chars(text, "`", true, true);
  text = first_word(text);
  text = strip_chars(text, ",;{}", true, true);
  text = strip_chars(text, ".", true, false);
  constexpr std::string_view kPrefix = "language-";
  if (text.size() > kPrefix.size() && text.starts_with(kPrefix)) text.remove_prefix(kPrefix.size());
  if (text.empty()) return std::nullopt;
  return canonical_lang_key(ascii_lower(text));
}

std::optional<std::string> language_hint_from_path(std::string_view path) {
  // The last component: trailing separators and "." components do not count;
  // a path ending in ".." has none.
  while (!path.empty() && (path.back() == '/' || path.ends_with("/."))) path.remove_suffix(path.back() == '/' ? 1 : 2);
  const size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == ".." || name == "." || !util::utf8::is_valid(name)) return std::nullopt;

  if (name == ".env" || name.starts_with(".env.")) return std::string("env");
  const size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) return ascii_lower(name.substr(dot + 1));
  return ascii_lower(name);
}

std::string fake_path_for_language_hint(std::optional<std::string_view> hint) {
  std::optional<std::string_view> key = hint ? canonical_language_hint(*hint) : std::nullopt;
  return "snippet." + std::string(key.value_or("txt"));
}

}  // namespace qz_syntax
