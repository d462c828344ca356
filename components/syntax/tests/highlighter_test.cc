#include "syntax/highlighter.h"

#include <string>

#include <gtest/gtest.h>

#include "config.h"
#include "syntax/language_keys.h"

extern "C" const TSLanguage* tree_sitter_rust();

namespace qz_syntax {
namespace {

using qz_theme::SyntaxTheme;

const SyntaxTheme& theme() { return SyntaxTheme::dark(); }
duve::Hsla colour(qz_theme::Rgba SyntaxTheme::*field) { return (theme().*field).to_hsla(); }

std::string joined(const HighlightedLine& line) {
  std::string out;
  for (const auto& span : line) out += span.text.view();
  return out;
}

// The colour of the first span whose text is exactly `text`.
std::optional<duve::Hsla> colour_of(const HighlightedLines& lines, std::string_view text) {
  for (const auto& line : lines) {
    for (const auto& span : line) {
      if (span.text.view() == text) return span.color;
    }
  }
  return std::nullopt;
}

TEST(Highlighter, LinesFollowTheLineBreaks) {
  SyntaxHighlighter h;
  EXPECT_EQ(h.highlight("a.rs", "", theme()), HighlightedLines(1));
  const auto two = h.highlight("a.rs", "a\n", theme());
  ASSERT_EQ(two.size(), 2u);
  EXPECT_TRUE(two[1].empty());
  const std::string source = "fn main() {\n\n    let x = \"hi\";\n}";
  const auto lines = h.highlight("src/main.rs", source, theme());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(joined(lines[0]), "fn main() {");
  EXPECT_TRUE(lines[1].empty());
  EXPECT_EQ(joined(lines[2]), "    let x = \"hi\";");
  for (const auto& line : lines) {
    for (const auto& span : line) {
      EXPECT_FALSE(span.text.view().empty());
      EXPECT_EQ(span.text.view().find('\n'), std::string_view::npos);
    }
  }
}

TEST(Highlighter, UnknownLanguagesArePlain) {
  SyntaxHighlighter h;
  const auto lines = h.highlight("notes.xyz", "a\nb", theme());
  EXPECT_EQ(lines, plain_text_lines("a\nb", colour(&SyntaxTheme::text)));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 1u);
  EXPECT_EQ(plain_text_lines("a\n\nb", colour(&SyntaxTheme::text))[1].size(), 0u);
}

TEST(Highlighter, RustSpans) {
  SyntaxHighlighter h;
  const auto lines = h.highlight("lib.rs", "// note\npub fn add(a: u32) -> u32 { a + 1 }\n", theme());
  EXPECT_EQ(colour_of(lines, "// note"), colour(&SyntaxTheme::comment));
  EXPECT_EQ(colour_of(lines, "pub"), colour(&SyntaxTheme::keyword));
  EXPECT_EQ(colour_of(lines, "add"), colour(&SyntaxTheme::function));
  EXPECT_EQ(colour_of(lines, "u32"), colour(&SyntaxTheme::type));
  EXPECT_EQ(colour_of(lines, "1"), colour(&SyntaxTheme::constant));  // integer literals are constant.builtin
  EXPECT_EQ(colour_of(lines, "("), colour(&SyntaxTheme::punctuation));
}

TEST(Highlighter, PythonAndJson) {
  SyntaxHighlighter h;
  const auto py = h.highlight("x.py", "def f():\n    print(1)\n    return 'x'\n", theme());
  EXPECT_EQ(colour_of(py, "def"), colour(&SyntaxTheme::keyword));
  EXPECT_EQ(colour_of(py, "1"), colour(&SyntaxTheme::number));
  EXPECT_EQ(colour_of(py, "'x'"), colour(&SyntaxTheme::string));
  const auto json = h.highlight(fake_path_for_language_hint("json"), "{\"k\": true}", theme());
  EXPECT_EQ(colour_of(json, "true"), colour(&SyntaxTheme::constant));
}

TEST(Highlighter, FirstPatternWinsOverLaterOnes) {
  // In the TypeScript highlights the JavaScript rules come first, and their
  // opening rule makes every identifier a variable: the later TypeScript rule
  // that makes capitalised identifiers types never gets "Foo". Type
  // identifiers are other nodes, which only the TypeScript rules name.
  SyntaxHighlighter h;
  const auto lines = h.highlight("a.ts", "const v = Foo(1);\nlet w: Bar = v;\n", theme());
  EXPECT_EQ(colour_of(lines, "Foo"), colour(&SyntaxTheme::variable));
  EXPECT_NE(colour_of(lines, "Foo"), colour(&SyntaxTheme::type));
  EXPECT_EQ(colour_of(lines, "Bar"), colour(&SyntaxTheme::type));
}

TEST(Highlighter, FirstPatternWinsOnOneQuery) {
  auto config = build_config("test", tree_sitter_rust(), "", "",
                             "((identifier) @keyword (#eq? @keyword \"first\"))\n"
                             "(identifier) @string\n"
                             "(identifier) @comment\n");
  ASSERT_TRUE(config) << config.error().to_string();
  SyntaxHighlighter h;
  const auto lines = h.highlight_with(**config, "fn f() { let first = second; }", theme());
  EXPECT_EQ(colour_of(lines, "first"), colour(&SyntaxTheme::keyword));
  EXPECT_EQ(colour_of(lines, "second"), colour(&SyntaxTheme::string));
  EXPECT_EQ(colour_of(lines, "f"), colour(&SyntaxTheme::string));
}

TEST(Highlighter, VueInjectsTypeScriptAndJavaScript) {
  SyntaxHighlighter h;
  const std::string vue =
      "<template>\n  <p>{{ count + 1 }}</p>\n</template>\n"
      "<script lang=\"ts\">\nconst n: number = 1;\n</script>\n"
      "<style lang=\"scss\">\n.a { color: red; }\n</style>\n";
  const auto lines = h.highlight("App.vue", vue, theme());
  EXPECT_EQ(colour_of(lines, "template"), colour(&SyntaxTheme::tag));
  EXPECT_EQ(colour_of(lines, "lang"), colour(&SyntaxTheme::attribute));
  // TypeScript inside the script element.
  EXPECT_EQ(colour_of(lines, "const"), colour(&SyntaxTheme::keyword));
  EXPECT_EQ(colour_of(lines, "number"), colour(&SyntaxTheme::type));
  // The interpolation is JavaScript.
  EXPECT_EQ(colour_of(lines, "+"), colour(&SyntaxTheme::operator_));
  // scss has no key: the style text keeps the host's (plain) colour.
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(joined(lines[7]), ".a { color: red; }");
  for (const auto& span : lines[7]) EXPECT_EQ(span.color, colour(&SyntaxTheme::text));
}

TEST(Highlighter, HtmlDoesNotInjectScripts) {
  SyntaxHighlighter h;
  const auto lines = h.highlight("x.html", "<script>const a = 1;</script>", theme());
  EXPECT_EQ(colour_of(lines, "script"), colour(&SyntaxTheme::tag));
  EXPECT_EQ(colour_of(lines, "const a = 1;"), colour(&SyntaxTheme::text));
}

TEST(Highlighter, EveryLanguageConfigures) {
  for (std::string_view key : {"c", "rs", "py", "js", "ts", "tsx", "sh", "go", "rb", "md", "cpp", "css", "lua", "php",
                               "hcl", "xml", "vue", "json", "toml", "html", "yaml", "java", "dart", "swift", "kotlin",
                               "csharp"}) {
    EXPECT_NE(cached_config(key), nullptr) << key;
  }
  EXPECT_EQ(cached_config("brainfuck"), nullptr);
}

TEST(Highlighter, QueryErrorsNameTheirPlace) {
  auto config = build_config("test", tree_sitter_rust(), "", "", "(identifier) @x\n(no_such_node) @y\n");
  ASSERT_FALSE(config);
  EXPECT_NE(config.error().message().find("invalid node type at line 2"), std::string::npos) << config.error().to_string();
}

TEST(ConfigCache, FailedBuildIsRememberedAndReportedOnce) {
  int builds = 0;
  ConfigCache cache([&](std::string_view key) -> util::Result<std::shared_ptr<const HighlightConfiguration>> {
    ++builds;
    if (key == "bad") return util::fail("invalid node type at line 1 column 2");
    return std::make_shared<const HighlightConfiguration>();
  });
  EXPECT_EQ(cache.get("bad"), nullptr);
  EXPECT_EQ(cache.get("bad"), nullptr);
  EXPECT_EQ(builds, 1);
  EXPECT_NE(cache.get("good"), nullptr);
  EXPECT_EQ(cache.get("good"), cache.get("good"));
  EXPECT_EQ(builds, 2);
}

}  // namespace
}  // namespace qz_syntax
