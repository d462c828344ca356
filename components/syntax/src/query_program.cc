#include "query_program.h"

#include <algorithm>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fmt/format.h>

namespace qz_syntax {

// A #match? pattern, compiled (and JIT-compiled when the platform allows).
class Regex {
 public:
  static util::Result<std::shared_ptr<const Regex>> compile(std::string_view pattern) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                         PCRE2_UTF | PCRE2_UCP, &code, &offset, nullptr);
    if (!compiled) {
      PCRE2_UCHAR message[256];
      pcre2_get_error_message(code, message, sizeof(message));
      return util::fail("invalid regular expression \"{}\" at {}: {}", pattern, offset,
                        reinterpret_cast<const char*>(message));
    }
    pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
    return std::shared_ptr<const Regex>(new Regex(compiled));
  }
  ~Regex() { pcre2_code_free(code_); }

  bool search(std::string_view text) const {
    thread_local struct MatchData {
      pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
      ~MatchData() { pcre2_match_data_free(data); }
    } match_data;
    return pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match_data.data,
                       nullptr) >= 0;
  }

 private:
  explicit Regex(pcre2_code* code) : code_(code) {}
  pcre2_code* code_;
};

const std::vector<std::string_view>& highlight_names() {
  static const std::vector<std::string_view> names{
      "attribute",          "boolean",  "comment",       "constant",         "constant.builtin",
      "constructor",        "function", "function.builtin", "function.method", "keyword",
      "number",             "operator", "property",      "punctuation",      "punctuation.bracket",
      "punctuation.delimiter", "string", "string.escape", "string.special",  "tag",
      "type",               "type.builtin", "variable",  "variable.builtin", "variable.parameter",
  };
  return names;
}

int resolve_highlight(std::string_view capture_name) {
  int best = -1;
  size_t best_length = 0;
  const auto& names = highlight_names();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    const bool prefix = capture_name.starts_with(name) &&
                        (capture_name.size() == name.size() || capture_name[name.size()] == '.');
    if (prefix && name.size() > best_length) {
      best = static_cast<int>(i);
      best_length = name.size();
    }
  }
  return best;
}

namespace {

const char* query_error_name(TSQueryError error) {
  switch (error) {
    case TSQueryErrorSyntax: return "syntax error";
    case TSQueryErrorNodeType: return "invalid node type";
    case TSQueryErrorField: return "invalid field";
    case TSQueryErrorCapture: return "invalid capture";
    case TSQueryErrorStructure: return "impossible pattern";
    case TSQueryErrorLanguage: return "incompatible language";
    default: return "error";
  }
}

// Line and column (1-based) of a byte offset, for error messages.
std::pair<size_t, size_t> line_column(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

}  // namespace

util::Result<std::unique_ptr<QueryProgram>> QueryProgram::compile(const TSLanguage* language,
                                                                  std::string_view injections,
                                                                  std::string_view locals,
                                                                  std::string_view highlights) {
  std::string source;
  source.reserve(injections.size() + locals.size() + highlights.size());
  source.append(injections).append(locals).append(highlights);

  uint32_t error_offset = 0;
  TSQueryError error = TSQueryErrorNone;
  TSQuery* query = ts_query_new(language, source.data(), static_cast<uint32_t>(source.size()), &error_offset, &error);
  if (!query) {
    auto [line, column] = line_column(source, error_offset);
    return util::fail("{} at line {} column {}", query_error_name(error), line, column);
  }

  std::unique_ptr<QueryProgram> program(new QueryProgram());
  program->query_ = query;

  // Sections by where their patterns start in the concatenated text.
  const uint32_t pattern_count = ts_query_pattern_count(query);
  const uint32_t locals_offset = static_cast<uint32_t>(injections.size());
  const uint32_t highlights_offset = static_cast<uint32_t>(injections.size() + locals.size());
  program->locals_start_ = pattern_count;
  program->highlights_start_ = pattern_count;
  for (uint32_t i = pattern_count; i-- > 0;) {
    const uint32_t start = ts_query_start_byte_for_pattern(query, i);
    if (start >= locals_offset) program->locals_start_ = i;
    if (start >= highlights_offset) program->highlights_start_ = i;
  }

  const uint32_t capture_count = ts_query_capture_count(query);
  program->roles_.resize(capture_count);
  for (uint32_t i = 0; i < capture_count; ++i) {
    uint32_t length = 0;
    const char* name_ptr = ts_query_capture_name_for_id(query, i, &length);
    const std::string_view name(name_ptr, length);
    CaptureRole& role = program->roles_[i];
    using S = CaptureRole::Special;
    if (name == "injection.content") {
      role.special = S::InjectionContent;
    } else if (name == "injection.language") {
      role.special = S::InjectionLanguage;
    } else if (name == "local.scope") {
      role.special = S::LocalScope;
    } else if (name == "local.definition" || name.starts_with("local.definition.")) {
      role.special = S::LocalDefinition;
    } else if (name == "local.reference") {
      role.special = S::LocalReference;
    } else {
      role.highlight = resolve_highlight(name);
    }
  }

  QZ_TRY(program->read_patterns());
  return program;
}

QueryProgram::~QueryProgram() {
  if (query_) ts_query_delete(query_);
}

util::Result<void> QueryProgram::read_patterns() {
  const uint32_t pattern_count = ts_query_pattern_count(query_);
  patterns_.resize(pattern_count);
  for (uint32_t p = 0; p < pattern_count; ++p) {
    uint32_t step_count = 0;
    const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(query_, p, &step_count);
    PatternInfo& info = patterns_[p];

    auto string_of = [&](const TSQueryPredicateStep& step) {
      uint32_t length = 0;
      const char* s = ts_query_string_value_for_id(query_, step.value_id, &length);
      return std::string(s, length);
    };

    // Each predicate is a run of steps ended by a Done step.
    uint32_t i = 0;
    while (i < step_count) {
      uint32_t end = i;
      while (end < step_count && steps[end].type != TSQueryPredicateStepTypeDone) ++end;
      std::span<const TSQueryPredicateStep> args(steps + i, end - i);
      i = end + 1;
      if (args.empty() || args[0].type != TSQueryPredicateStepTypeString) continue;
      const std::string op = string_of(args[0]);

      if (op == "eq?" || op == "not-eq?" || op == "match?" || op == "not-match?" || op == "any-of?" ||
          op == "not-any-of?") {
        if (args.size() < 3 || args[1].type != TSQueryPredicateStepTypeCapture) {
          return util::fail("#{} needs a capture and a value", op);
        }
        TextPredicate predicate;
        predicate.negated = op.starts_with("not-");
        predicate.capture = args[1].value_id;
        if (op.ends_with("eq?")) {
          predicate.kind = TextPredicate::Kind::Eq;
          if (args[2].type == TSQueryPredicateStepTypeCapture) {
            predicate.other_capture = args[2].value_id;
          } else {
            predicate.values.push_back(string_of(args[2]));
          }
        } else if (op.ends_with("match?")) {
          predicate.kind = TextPredicate::Kind::Match;
          auto regex = Regex::compile(string_of(args[2]));
          if (!regex) return std::unexpected(regex.error());
          predicate.regex = std::move(*regex);
        } else {
          predicate.kind = TextPredicate::Kind::AnyOf;
          for (size_t a = 2; a < args.size(); ++a) {
            if (args[a].type == TSQueryPredicateStepTypeString) predicate.values.push_back(string_of(args[a]));
          }
        }
        info.predicates.push_back(std::move(predicate));
      } else if (op == "set!") {
        if (args.size() >= 2 && args[1].type == TSQueryPredicateStepTypeString) {
          const std::string key = string_of(args[1]);
          const std::optional<std::string> value =
              args.size() >= 3 && args[2].type == TSQueryPredicateStepTypeString ? std::optional(string_of(args[2]))
                                                                                   : std::nullopt;
          if (key == "injection.language" && value) info.injection_language = *value;
          if (key == "injection.combined") info.injection_combined = true;
          if (key == "injection.include-children") info.injection_include_children = true;
          if (key == "local.scope-inherits") info.local_scope_inherits = value != "false";
        }
      } else if (op == "is-not?") {
        if (args.size() >= 2 && args[1].type == TSQueryPredicateStepTypeString && string_of(args[1]) == "local") {
          info.non_local = true;
        }
      }
      // Other directives (#offset!, editor-specific predicates) do not
      // change what is highlighted here.
    }
  }
  return {};
}

bool QueryProgram::satisfies(const TSQueryMatch& match, std::string_view source) const {
  const PatternInfo& info = patterns_[match.pattern_index];
  if (info.predicates.empty()) return true;

  auto capture_text = [&](uint32_t capture, std::string_view& out) {
    for (uint16_t c = 0; c < match.capture_count; ++c) {
      if (match.captures[c].index == capture) {
        out = node_text(match.captures[c].node, source);
        return true;
      }
    }
    return false;
  };

  for (const TextPredicate& predicate : info.predicates) {
    std::string_view text;
    // A predicate on a capture the match did not fill (an optional part)
    // does not constrain it.
    if (!capture_text(predicate.capture, text)) continue;
    bool holds = false;
    switch (predicate.kind) {
      case TextPredicate::Kind::Eq:
        if (predicate.other_capture) {
          std::string_view other;
          if (!capture_text(*predicate.other_capture, other)) continue;
          holds = text == other;
        } else {
          holds = text == predicate.values[0];
        }
        break;
      case TextPredicate::Kind::Match:
        holds = predicate.regex->search(text);
        break;
      case TextPredicate::Kind::AnyOf:
        holds = std::find(predicate.values.begin(), predicate.values.end(), text) != predicate.values.end();
        break;
    }
    if (holds == predicate.negated) return false;
  }
  return true;
}

}  // namespace qz_syntax
