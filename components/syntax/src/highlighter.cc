#include "syntax/highlighter.h"

#include <algorithm>
#include <array>
#include <string>

#include "config.h"
#include "syntax/language_keys.h"

namespace qz_syntax {
namespace {

constexpr int kMaxInjectionDepth = 3;

// The theme colour of each highlight name (in `highlight_names` order).
std::array<duve::Hsla, 25> highlight_colours(const qz_theme::SyntaxTheme& t) {
  const qz_theme::Rgba by_name[25] = {
      t.attribute, t.constant,    t.comment,     t.constant,    t.constant,    t.function,    t.function,
      t.function,  t.function,    t.keyword,     t.number,      t.operator_,   t.variable,    t.punctuation,
      t.punctuation, t.punctuation, t.string,    t.string,      t.string,      t.tag,         t.type,
      t.type,      t.variable,    t.variable,    t.variable,
  };
  std::array<duve::Hsla, 25> out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = by_name[i].to_hsla();
  return out;
}

// Highlight per byte, painted layer over layer, with the byte offsets where
// a highlighted range starts or ends (spans split there even when the
// colour does not change).
struct Canvas {
  std::vector<int8_t> highlight;
  std::vector<uint8_t> boundary;

  explicit Canvas(size_t size) : highlight(size, -1), boundary(size + 1, 0) {}

  void paint(uint32_t start, uint32_t end, int h) {
    end = std::min<uint32_t>(end, static_cast<uint32_t>(highlight.size()));
    if (start >= end) return;
    std::fill(highlight.begin() + start, highlight.begin() + end, static_cast<int8_t>(h));
    boundary[start] = 1;
    boundary[end] = 1;
  }
};

struct Injection {
  std::string language;
  std::vector<TSRange> ranges;
  bool include_children = false;
};

struct Definition {
  std::string_view name;
  int highlight = -1;
};

struct Scope {
  uint32_t end = 0;
  bool inherits = true;
  std::vector<Definition> definitions;
};

bool same_node(TSNode a, TSNode b) { return a.id == b.id; }

TSRange range_of(TSNode node) {
  return {ts_node_start_point(node), ts_node_end_point(node), ts_node_start_byte(node), ts_node_end_byte(node)};
}

// The node's range without its children's, unless the children count.
void content_ranges(TSNode node, bool include_children, std::vector<TSRange>& out) {
  TSRange whole = range_of(node);
  if (include_children) {
    out.push_back(whole);
    return;
  }
  TSRange current = whole;
  const uint32_t count = ts_node_child_count(node);
  for (uint32_t i = 0; i < count; ++i) {
    TSNode child = ts_node_child(node, i);
    if (ts_node_start_byte(child) > current.start_byte) {
      out.push_back({current.start_point, ts_node_start_point(child), current.start_byte, ts_node_start_byte(child)});
    }
    current.start_byte = ts_node_end_byte(child);
    current.start_point = ts_node_end_point(child);
  }
  if (current.end_byte > current.start_byte) out.push_back(current);
}

}  // namespace

struct SyntaxHighlighter::State {
  TSParser* parser = ts_parser_new();
  std::array<TSQueryCursor*, kMaxInjectionDepth + 1> cursors{};

  State() {
    for (auto& c : cursors) c = ts_query_cursor_new();
  }
  ~State() {
    for (auto* c : cursors) ts_query_cursor_delete(c);
    ts_parser_delete(parser);
  }

  using InjectionConfigs = std::vector<std::pair<std::string_view, std::shared_ptr<const HighlightConfiguration>>>;

  HighlightedLines render(const HighlightConfiguration& config, std::string_view text,
                          const InjectionConfigs& injection_configs, const qz_theme::SyntaxTheme& theme);

  // Highlights one layer (the whole text, or the given ranges of it) onto the
  // canvas, then the layers it injects. False when the parser failed.
  bool run_layer(const HighlightConfiguration& config, std::string_view text, const std::vector<TSRange>& ranges,
                 const InjectionConfigs& injection_configs, Canvas& canvas, int depth) {
    if (!ts_parser_set_language(parser, config.language)) return false;
    if (!ranges.empty()) {
      if (!ts_parser_set_included_ranges(parser, ranges.data(), static_cast<uint32_t>(ranges.size()))) return false;
    } else {
      ts_parser_set_included_ranges(parser, nullptr, 0);
    }
    TSTree* tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<uint32_t>(text.size()));
    if (!tree) return false;

    std::vector<Injection> injections;
    const QueryProgram& program = *config.program;
    const bool wants_injections = !injection_configs.empty() && depth < kMaxInjectionDepth && program.has_injections();
    TSQueryCursor* cursor = cursors[depth];
    ts_query_cursor_exec(cursor, program.query(), ts_tree_root_node(tree));

    std::vector<Scope> scopes{Scope{UINT32_MAX, false, {}}};
    std::vector<TSNode> injected_content;  // content nodes already claimed
    TSNode last_highlighted{};
    bool have_last = false;
    // The definition or resolved reference most recently seen, by node.
    TSNode definition_node{};
    // Scope and position of that definition (indices: the vectors grow).
    std::optional<std::pair<size_t, size_t>> pending_definition;
    TSNode reference_node{};
    int reference_highlight = -1;
    bool reference_resolved = false;
    uint32_t checked_match = UINT32_MAX;

    TSQueryMatch match;
    uint32_t capture_index = 0;
    while (ts_query_cursor_next_capture(cursor, &match, &capture_index)) {
      const uint32_t pattern = match.pattern_index;
      if (match.id != checked_match) {
        if (!program.satisfies(match, text)) {
          ts_query_cursor_remove_match(cursor, match.id);
          continue;
        }
        checked_match = match.id;
      }
      const TSQueryCapture capture = match.captures[capture_index];
      const TSNode node = capture.node;
      const uint32_t start = ts_node_start_byte(node);

      while (scopes.size() > 1 && scopes.back().end <= start) scopes.pop_back();
      if (pending_definition && pending_definition->first >= scopes.size()) pending_definition.reset();

      if (pattern < program.locals_start()) {
        if (wants_injections) collect_injection(program, match, text, injected_content, injections);
        ts_query_cursor_remove_match(cursor, match.id);
        continue;
      }

      const CaptureRole& role = program.role(capture.index);
      if (pattern < program.highlights_start()) {
        using S = CaptureRole::Special;
        if (role.special == S::LocalScope) {
          scopes.push_back(Scope{ts_node_end_byte(node), program.pattern(pattern).local_scope_inherits, {}});
        } else if (role.special == S::LocalDefinition) {
          scopes.back().definitions.push_back({node_text(node, text), -1});
          pending_definition = std::pair(scopes.size() - 1, scopes.back().definitions.size() - 1);
          definition_node = node;
        } else if (role.special == S::LocalReference) {
          reference_node = node;
          reference_resolved = false;
          reference_highlight = -1;
          const std::string_view name = node_text(node, text);
          for (auto scope = scopes.rbegin(); scope != scopes.rend() && !reference_resolved; ++scope) {
            for (auto def = scope->definitions.rbegin(); def != scope->definitions.rend(); ++def) {
              if (def->name == name) {
                reference_resolved = true;
                reference_highlight = def->highlight;
                break;
              }
            }
            if (!scope->inherits) break;
          }
        }
        continue;
      }

      if (role.highlight < 0) continue;
      // The first pattern that highlights a node wins.
      if (have_last && same_node(node, last_highlighted)) continue;

      const bool is_definition = pending_definition && same_node(node, definition_node) &&
                                 pending_definition->second < scopes[pending_definition->first].definitions.size();
      const bool is_local_reference = reference_resolved && same_node(node, reference_node);
      if (program.pattern(pattern).non_local && (is_definition || is_local_reference)) continue;

      int highlight = role.highlight;
      if (is_local_reference && reference_highlight >= 0) highlight = reference_highlight;
      if (is_definition) scopes[pending_definition->first].definitions[pending_definition->second].highlight = highlight;

      canvas.paint(start, ts_node_end_byte(node), highlight);
      last_highlighted = node;
      have_last = true;
    }

    ts_tree_delete(tree);

    for (Injection& injection : injections) {
      std::optional<std::string_view> key = canonical_lang_key(injection.language);
      if (!key) continue;
      auto it = std::find_if(injection_configs.begin(), injection_configs.end(),
                             [&](const auto& entry) { return entry.first == *key; });
      if (it == injection_configs.end() || !it->second || injection.ranges.empty()) continue;
      if (!run_layer(*it->second, text, injection.ranges, injection_configs, canvas, depth + 1)) return false;
    }
    return true;
  }

  // The first injection match for a content node decides its language.
  static void collect_injection(const QueryProgram& program, const TSQueryMatch& match, std::string_view text,
                                std::vector<TSNode>& claimed, std::vector<Injection>& out) {
    const PatternInfo& info = program.pattern(match.pattern_index);
    std::optional<std::string> language = info.injection_language;
    std::vector<TSNode> content;
    for (uint16_t c = 0; c < match.capture_count; ++c) {
      const CaptureRole& role = program.role(match.captures[c].index);
      if (role.special == CaptureRole::Special::InjectionLanguage) {
        language = std::string(node_text(match.captures[c].node, text));
      } else if (role.special == CaptureRole::Special::InjectionContent) {
        content.push_back(match.captures[c].node);
      }
    }
    std::erase_if(content, [&](TSNode node) {
      return std::any_of(claimed.begin(), claimed.end(), [&](TSNode other) { return same_node(node, other); });
    });
    if (content.empty()) return;
    claimed.insert(claimed.end(), content.begin(), content.end());
    if (!language) return;

    Injection injection{*language, {}, info.injection_include_children};
    for (TSNode node : content) content_ranges(node, injection.include_children, injection.ranges);
    if (info.injection_combined) {
      for (Injection& existing : out) {
        if (existing.language == injection.language) {
          existing.ranges.insert(existing.ranges.end(), injection.ranges.begin(), injection.ranges.end());
          std::sort(existing.ranges.begin(), existing.ranges.end(),
                    [](const TSRange& a, const TSRange& b) { return a.start_byte < b.start_byte; });
          return;
        }
      }
    }
    out.push_back(std::move(injection));
  }
};

SyntaxHighlighter::SyntaxHighlighter() : state_(std::make_unique<State>()) {}
SyntaxHighlighter::~SyntaxHighlighter() = default;

HighlightedLines plain_text_lines(std::string_view text, duve::Hsla color) {
  HighlightedLines lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    const std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    HighlightedLine line;
    if (!piece.empty()) line.push_back({duve::SharedString(piece), color});
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

HighlightedLines SyntaxHighlighter::highlight(std::string_view path, std::string_view text,
                                              const qz_theme::SyntaxTheme& theme) {
  const duve::Hsla text_colour = theme.text.to_hsla();
  std::optional<std::string> hint = language_hint_from_path(path);
  if (!hint) return plain_text_lines(text, text_colour);
  std::shared_ptr<const HighlightConfiguration> config = cached_config(*hint);
  if (!config) return plain_text_lines(text, text_colour);

  // Only these hosts inject other languages; elsewhere embedded code keeps
  // the host's colouring.
  State::InjectionConfigs injection_configs;
  if (config->key == "vue") {
    for (std::string_view key : {"js", "ts", "css"}) injection_configs.emplace_back(key, cached_config(key));
  } else if (config->key == "astro") {
    for (std::string_view key : {"ts", "css"}) injection_configs.emplace_back(key, cached_config(key));
  }
  return state_->render(*config, text, injection_configs, theme);
}

HighlightedLines SyntaxHighlighter::highlight_with(const HighlightConfiguration& config, std::string_view text,
                                                   const qz_theme::SyntaxTheme& theme) {
  return state_->render(config, text, {}, theme);
}

HighlightedLines SyntaxHighlighter::State::render(const HighlightConfiguration& config, std::string_view text,
                                                  const InjectionConfigs& injection_configs,
                                                  const qz_theme::SyntaxTheme& theme) {
  const duve::Hsla text_colour = theme.text.to_hsla();
  Canvas canvas(text.size());
  if (!run_layer(config, text, {}, injection_configs, canvas, 0)) return plain_text_lines(text, text_colour);

  const std::array<duve::Hsla, 25> colours = highlight_colours(theme);
  HighlightedLines lines(1);
  size_t run_start = 0;
  auto flush = [&](size_t end) {
    if (end > run_start) {
      const int h = canvas.highlight[run_start];
      lines.back().push_back({duve::SharedString(text.substr(run_start, end - run_start)),
                              h < 0 ? text_colour : colours[static_cast<size_t>(h)]});
    }
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      flush(i);
      lines.emplace_back();
      run_start = i + 1;
    } else if (i > run_start && (canvas.boundary[i] || canvas.highlight[i] != canvas.highlight[i - 1])) {
      flush(i);
      run_start = i;
    }
  }
  flush(text.size());
  return lines;
}

}  // namespace qz_syntax
