#include "agent/notification_text.h"

#include <clocale>
#include <algorithm>
#include <cwctype>
#include <memory>
#include <vector>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <locale.h>

#include "util/utf8.h"

namespace qz_agent {
namespace {

using util::utf8::trim_whitespace;

bool ends_with_whitespace(std::string_view text) {
  // Walk back to the start of the last character.
  size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return util::utf8::is_whitespace(util::utf8::decode(text.substr(start)).scalar);
}

// Markdown events to plain text; see the table in the header's description.
std::string markdown_to_plain(std::string_view markdown) {
  cmark_gfm_core_extensions_ensure_registered();
  std::unique_ptr<cmark_parser, decltype(&cmark_parser_free)> parser(cmark_parser_new(CMARK_OPT_DEFAULT),
                                                                     &cmark_parser_free);
  for (const char* name : {"table", "strikethrough", "tasklist"}) {
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name)) cmark_parser_attach_syntax_extension(parser.get(), ext);
  }
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  std::unique_ptr<cmark_node, decltype(&cmark_node_free)> document(cmark_parser_finish(parser.get()), &cmark_node_free);
  if (!document) return {};

  std::string out;
  size_t tables = 0;
  std::unique_ptr<cmark_iter, decltype(&cmark_iter_free)> iter(cmark_iter_new(document.get()), &cmark_iter_free);
  for (cmark_event_type ev; (ev = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter.get());
    const std::string_view kind = cmark_node_get_type_string(node);
    const bool enter = ev == CMARK_EVENT_ENTER;
    if (kind == "table" || kind == "table_header" || kind == "table_row" || kind == "table_cell") {
      if (enter) {
        ++tables;
      } else if (tables > 0) {
        --tables;
      }
      continue;
    }
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
        if (tables == 0) {
          if (const char* literal = cmark_node_get_literal(node)) out += literal;
        }
        break;
      case CMARK_NODE_CODE_BLOCK:  // a leaf: its text, then its end
        if (tables == 0) {
          if (const char* literal = cmark_node_get_literal(node)) out += literal;
        }
        push_notification_text_boundary(out);
        break;
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
      case CMARK_NODE_THEMATIC_BREAK:
        push_notification_text_boundary(out);
        break;
      case CMARK_NODE_PARAGRAPH:
      case CMARK_NODE_HEADING:
      case CMARK_NODE_BLOCK_QUOTE:
        if (!enter) push_notification_text_boundary(out);
        break;
      case CMARK_NODE_ITEM:
        if (!enter) {
          push_notification_text_boundary(out);
        } else if (kind == "tasklist" && tables == 0) {
          out += cmark_gfm_extensions_get_tasklist_item_checked(node) ? "done " : "todo ";
        }
        break;
      default:
        break;
    }
  }
  return out;
}

size_t count_bars(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '|')); }

bool only_chars(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = std::string_view::npos;
  size_t i = 0;
  while (i < text.size()) {
    auto d = util::utf8::decode(text.substr(i));
    if (util::utf8::is_whitespace(d.scalar)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += d.length;
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

// Unicode Alphabetic or Numeric, through the C library's UTF-8 tables.
bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return utf8 != static_cast<locale_t>(nullptr) && iswalnum_l(static_cast<wint_t>(c), utf8);
}

bool is_word_cell(std::string_view cell) {
  auto words = split_whitespace(cell);
  if (words.empty() || words.size() > 6) return false;
  for (size_t i = 0; i < cell.size();) {
    auto d = util::utf8::decode(cell.substr(i));
    char32_t c = d.scalar;
    bool allowed = c == ' ' || c == '#' || c == '(' || c == ')' || c == '-' || c == '.' || c == '/' || c == ':' ||
                   c == '_' || (d.scalar != U'\uFFFD' && is_alphanumeric(c));
    if (!allowed) return false;
    i += d.length;
  }
  return true;
}

bool is_table_tail(std::string_view rest) {
  if (count_bars(rest) < 3) return false;
  for (std::string_view marker : {"|---", "| ---", "---|", "|:", ":|", "| |"}) {
    if (rest.find(marker) != std::string_view::npos) return true;
  }
  if (rest.back() != '|') return false;
  size_t cells = 0;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t bar = rest.find('|', start);
    std::string_view piece = trim_whitespace(rest.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (!piece.empty()) {
      if (piece.size() > 40) return false;
      if (!only_chars(piece, " \t-:") && !is_word_cell(piece)) return false;
      ++cells;
    }
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return cells >= 3;
}

// Cuts "words | a | b | c |" back to "words".
std::string_view cut_table_tail(std::string_view line) {
  size_t from = 0;
  for (size_t p; (p = line.find(" | ", from)) != std::string_view::npos; from = p + 1) {
    std::string_view rest = trim_whitespace(line.substr(p + 1));
    if (is_table_tail(rest)) {
      std::string_view head = line.substr(0, p);
      while (!head.empty() && ends_with_whitespace(head)) {
        size_t start = head.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(head[start]) & 0xC0) == 0x80) --start;
        head = head.substr(0, start);
      }
      return head;
    }
  }
  return line;
}

}  // namespace

void push_notification_text_boundary(std::string& buffer) {
  if (buffer.empty() || ends_with_whitespace(buffer)) return;
  buffer += '\n';
}

std::string normalize_notification_display_text(std::string_view markdown) {
  const std::string plain = markdown_to_plain(markdown);
  std::string out;
  std::string_view rest = plain;
  while (!rest.empty()) {
    size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    line = trim_whitespace(cut_table_tail(trim_whitespace(line)));
    if (line.empty()) continue;
    if (only_chars(line, " \t-:|")) continue;
    if (line.front() == '|' && line.back() == '|' && count_bars(line) >= 3) continue;
    if (!out.empty()) out += '\n';
    out += fmt::format("{}", fmt::join(split_whitespace(line), " "));
  }
  return out;
}

std::optional<std::string> notification_body(const HookNotificationContext* context) {
  if (!context) return std::nullopt;
  if (context->message_excerpt) {
    std::string text = normalize_notification_display_text(trim_whitespace(*context->message_excerpt));
    if (!text.empty()) return text;
  }
  if (context->title) {
    std::string_view title = trim_whitespace(*context->title);
    if (!title.empty()) return std::string(title);
  }
  if (context->user_input_request) {
    const auto& questions = context->user_input_request->questions;
    if (questions.empty()) return std::string("Input requested");
    if (questions.size() == 1) {
      std::string text = normalize_notification_display_text(questions.front().question);
      return text.empty() ? std::string("Input requested") : text;
    }
    return fmt::format("{} questions require input", questions.size());
  }
  if (context->tool_name) {
    std::string_view tool = trim_whitespace(*context->tool_name);
    if (!tool.empty()) return fmt::format("Approval requested for {}.", tool);
  }
  return std::nullopt;
}

}  // namespace qz_agent
