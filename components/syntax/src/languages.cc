#include "languages.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "query_files.h"
#include "util/fatal.h"

extern "C" {
const TSLanguage* tree_sitter_bash();
const TSLanguage* tree_sitter_c();
const TSLanguage* tree_sitter_c_sharp();
const TSLanguage* tree_sitter_cpp();
const TSLanguage* tree_sitter_css();
const TSLanguage* tree_sitter_dart();
const TSLanguage* tree_sitter_go();
const TSLanguage* tree_sitter_hcl();
const TSLanguage* tree_sitter_html();
const TSLanguage* tree_sitter_java();
const TSLanguage* tree_sitter_javascript();
const TSLanguage* tree_sitter_json();
const TSLanguage* tree_sitter_kotlin();
const TSLanguage* tree_sitter_lua();
const TSLanguage* tree_sitter_markdown();
const TSLanguage* tree_sitter_php();
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_ruby();
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_swift();
const TSLanguage* tree_sitter_toml();
const TSLanguage* tree_sitter_tsx();
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_vue();
const TSLanguage* tree_sitter_xml();
const TSLanguage* tree_sitter_yaml();
}

namespace qz_syntax {
namespace {

using Files = std::initializer_list<std::string_view>;

struct Entry {
  std::string_view key;
  const TSLanguage* (*language)();
  Files injections;
  Files locals;
  Files highlights;
};

const Entry kEntries[] = {
    {"c", tree_sitter_c, {}, {}, {"c/highlights.scm"}},
    {"rs", tree_sitter_rust, {"rust/injections.scm"}, {}, {"rust/highlights.scm"}},
    {"py", tree_sitter_python, {}, {}, {"python/highlights.scm"}},
    {"js", tree_sitter_javascript, {"javascript/injections.scm"}, {"javascript/locals.scm"},
     {"javascript/highlights.scm"}},
    {"ts", tree_sitter_typescript, {}, {},
     {"javascript/highlights.scm", "typescript/highlights.scm", "typescript/members.scm"}},
    {"tsx", tree_sitter_tsx, {}, {},
     {"javascript/highlights.scm", "javascript/highlights-jsx.scm", "typescript/highlights.scm",
      "typescript/members.scm", "tsx/components.scm"}},
    {"sh", tree_sitter_bash, {}, {}, {"bash/highlights.scm"}},
    {"go", tree_sitter_go, {}, {}, {"go/highlights.scm"}},
    {"rb", tree_sitter_ruby, {}, {"ruby/locals.scm"}, {"ruby/highlights.scm"}},
    {"md", tree_sitter_markdown, {}, {}, {"markdown/highlights.scm"}},
    {"cpp", tree_sitter_cpp, {}, {}, {"cpp/highlights.scm"}},
    {"css", tree_sitter_css, {}, {}, {"css/highlights.scm"}},
    {"lua", tree_sitter_lua, {"lua/injections.scm"}, {"lua/locals.scm"}, {"lua/highlights.scm"}},
    {"php", tree_sitter_php, {"php/injections.scm"}, {}, {"php/highlights.scm"}},
    {"hcl", tree_sitter_hcl, {}, {}, {"hcl/highlights.scm"}},
    {"xml", tree_sitter_xml, {}, {}, {"xml/highlights.scm"}},
    {"vue", tree_sitter_vue, {"vue/injections.scm"}, {}, {"vue/highlights.scm"}},
    {"json", tree_sitter_json, {}, {}, {"json/highlights.scm"}},
    {"toml", tree_sitter_toml, {}, {}, {"toml/highlights.scm"}},
    {"html", tree_sitter_html, {"html/injections.scm"}, {}, {"html/highlights.scm"}},
    {"yaml", tree_sitter_yaml, {}, {}, {"yaml/highlights.scm"}},
    {"java", tree_sitter_java, {}, {}, {"java/highlights.scm"}},
    {"dart", tree_sitter_dart, {}, {}, {"dart/highlights.scm"}},
    {"swift", tree_sitter_swift, {"swift/injections.scm"}, {"swift/locals.scm"}, {"swift/highlights.scm"}},
    {"kotlin", tree_sitter_kotlin, {}, {}, {"kotlin/highlights.scm"}},
    {"csharp", tree_sitter_c_sharp, {}, {}, {"c_sharp/highlights.scm"}},
};

std::string_view query_file(std::string_view name) {
  const auto files = query_files();
  auto it = std::lower_bound(files.begin(), files.end(), name,
                             [](const QueryFile& f, std::string_view n) { return f.name < n; });
  if (it == files.end() || it->name != name) util::fatal(fmt::format("query file {} is not compiled in", name));
  return it->text;
}

std::string concat(Files names) {
  std::string out;
  for (std::string_view name : names) out.append(query_file(name));
  return out;
}

}  // namespace

std::optional<LanguageSource> language_source(std::string_view key) {
  static std::mutex mutex;
  static std::map<std::string_view, LanguageSource> built;

  const Entry* entry = nullptr;
  for (const Entry& e : kEntries) {
    if (e.key == key) entry = &e;
  }
  if (!entry) return std::nullopt;

  std::lock_guard lock(mutex);
  auto it = built.find(entry->key);
  if (it == built.end()) {
    it = built
             .emplace(entry->key, LanguageSource{entry->language(), concat(entry->injections), concat(entry->locals),
                                                 concat(entry->highlights)})
             .first;
  }
  return it->second;
}

}  // namespace qz_syntax
