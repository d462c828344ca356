// Highlighting a 10,000-line Rust and TypeScript file from scratch, against
// the parsing core's own parse plus query-capture walk over the same text
// with the same query.

#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "languages.h"
#include "ratio.h"
#include "syntax/highlighter.h"

namespace {

std::string rust_source(int lines) {
  std::string out;
  int n = 0;
  while (n < lines) {
    out += fmt::format(
        "/// Adds the values of item {0}.\n"
        "pub fn compute_{0}(input: &[u32], scale: f64) -> Result<Vec<u64>, String> {{\n"
        "    let mut total: u64 = 0;\n"
        "    for (index, value) in input.iter().enumerate() {{\n"
        "        if *value > {0} {{ total += (*value as u64) * 2; }} else {{ total -= 1; }}\n"
        "        let label = format!(\"item {{}} at {{}}\", value, index);\n"
        "        println!(\"{{}}\", label);\n"
        "    }}\n"
        "    const LIMIT: usize = 42;\n"
        "    Ok(vec![total; LIMIT])\n"
        "}}\n\n",
        n);
    n += 12;
  }
  return out;
}

std::string typescript_source(int lines) {
  std::string out;
  int n = 0;
  while (n < lines) {
    out += fmt::format(
        "// Service number {0}.\n"
        "export interface Options{0} {{ name: string; retries?: number }}\n"
        "export class Service{0} implements Runner {{\n"
        "  private readonly cache = new Map<string, number>();\n"
        "  constructor(private options: Options{0}) {{}}\n"
        "  async run(input: string[]): Promise<number> {{\n"
        "    let total = 0;\n"
        "    for (const item of input) {{ total += item.length * {0}; }}\n"
        "    this.cache.set(`key-${{this.options.name}}`, total);\n"
        "    return total > 10 ? total : -1;\n"
        "  }}\n"
        "}}\n\n",
        n);
    n += 13;
  }
  return out;
}

const std::string& source_for(std::string_view key) {
  static const std::string rust = rust_source(10000);
  static const std::string ts = typescript_source(10000);
  return key == "rs" ? rust : ts;
}

void highlight(benchmark::State& state, std::string_view key, std::string_view path) {
  const std::string& text = source_for(key);
  qz_syntax::cached_config(key);  // configurations are built once per process
  for (auto _ : state) {
    qz_syntax::SyntaxHighlighter highlighter;
    auto lines = highlighter.highlight(path, text, qz_theme::SyntaxTheme::dark());
    benchmark::DoNotOptimize(lines);
  }
}

void core_parse_and_query(benchmark::State& state, std::string_view key) {
  const std::string& text = source_for(key);
  auto source = qz_syntax::language_source(key);
  const std::string query_text = source->injections + source->locals + source->highlights;
  uint32_t error_offset = 0;
  TSQueryError error{};
  TSQuery* query = ts_query_new(source->language, query_text.data(), query_text.size(), &error_offset, &error);
  for (auto _ : state) {
    TSParser* parser = ts_parser_new();
    ts_parser_set_language(parser, source->language);
    TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), text.size());
    TSQueryCursor* cursor = ts_query_cursor_new();
    ts_query_cursor_exec(cursor, query, ts_tree_root_node(tree));
    TSQueryMatch match;
    uint32_t index = 0;
    uint64_t captures = 0;
    while (ts_query_cursor_next_capture(cursor, &match, &index)) ++captures;
    benchmark::DoNotOptimize(captures);
    ts_query_cursor_delete(cursor);
    ts_tree_delete(tree);
    ts_parser_delete(parser);
  }
  ts_query_delete(query);
}

void BM_HighlightRust(benchmark::State& state) { highlight(state, "rs", "big.rs"); }
void BM_CoreRust(benchmark::State& state) { core_parse_and_query(state, "rs"); }
void BM_HighlightTypeScript(benchmark::State& state) { highlight(state, "ts", "big.ts"); }
void BM_CoreTypeScript(benchmark::State& state) { core_parse_and_query(state, "ts"); }

BENCHMARK(BM_HighlightRust)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreRust)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightTypeScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreTypeScript)->Unit(benchmark::kMillisecond);
QZ_BENCH_RATIO(BM_HighlightRust, BM_CoreRust, 1.5);
QZ_BENCH_RATIO(BM_HighlightTypeScript, BM_CoreTypeScript, 1.5);

}  // namespace
