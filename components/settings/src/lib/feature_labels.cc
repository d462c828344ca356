#include "settings/feature_labels.h"

#include "support/text.h"
#include "util/utf8.h"

namespace qz_settings {
namespace {

constexpr size_t kMinCutByte = 35;

bool is_decoration(char32_t c) {
  switch (c) {
    case '"': case '#': case '\'': case '*': case '-': case '.': case ':': case '_': case '`':
      return true;
    default:
      return false;
  }
}

bool is_break(char32_t c) { return util::utf8::is_whitespace(c) || c == '-' || c == '/' || c == ':'; }

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  bool pending_space = false;
  while (!text.empty()) {
    auto d = util::utf8::decode(text);
    if (util::utf8::is_whitespace(d.scalar)) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out += ' ';
      pending_space = false;
      out.append(text.substr(0, d.length));
    }
    text.remove_prefix(d.length);
  }
  return out;
}

// Removes decoration characters from both ends (all ASCII, one byte each).
std::string_view strip_decoration(std::string_view text) {
  while (!text.empty() && is_decoration(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && is_decoration(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> normalize_feature_label(std::string_view text) {
  std::string collapsed = collapse_whitespace(text);
  std::string_view label = trim(strip_decoration(collapsed));
  if (label.empty()) return std::nullopt;
  size_t limit_bytes = util::utf8::prefix_bytes(label, kFeatureLabelMaxChars);
  if (limit_bytes == label.size()) return std::string(label);
  std::string_view head = label.substr(0, limit_bytes);
  size_t last_break = std::string_view::npos;
  for (size_t i = 0; i < head.size();) {
    auto d = util::utf8::decode(head.substr(i));
    if (is_break(d.scalar)) last_break = i;
    i += d.length;
  }
  std::string_view cut = (last_break != std::string_view::npos && last_break > kMinCutByte) ? head.substr(0, last_break)
                                                                                           : head;
  return std::string(trim(cut));
}

std::pair<std::string, FeatureLabelSource> resolved_label(const WorktreeFeatureLabel& label,
                                                          std::optional<std::string_view> live_pr_title,
                                                          bool cached_pr_label_allowed, std::string_view fallback) {
  auto attempt = [](const std::optional<std::string>& text) {
    return text ? normalize_feature_label(*text) : std::nullopt;
  };
  if (auto manual = attempt(label.manual_label)) return {*manual, FeatureLabelSource::Manual};
  if (label.created_from_pr) {
    if (live_pr_title) {
      if (auto title = normalize_feature_label(*live_pr_title)) return {*title, FeatureLabelSource::PullRequest};
    }
    if (cached_pr_label_allowed) {
      if (auto cached = attempt(label.cached_pr_label)) return {*cached, FeatureLabelSource::PullRequest};
    }
  }
  if (auto automatic = attempt(label.automatic_label)) return {*automatic, FeatureLabelSource::Automatic};
  if (auto excerpt = attempt(label.first_prompt_excerpt)) return {*excerpt, FeatureLabelSource::FirstPrompt};
  if (auto normalized = normalize_feature_label(fallback)) return {*normalized, FeatureLabelSource::Fallback};
  return {std::string(fallback), FeatureLabelSource::Fallback};
}

void normalize_shell_tab_custom_title(std::optional<std::string>& title) {
  if (!title) return;
  std::string_view trimmed = trim(*title);
  if (trimmed.empty()) {
    title.reset();
  } else {
    title = std::string(trimmed);
  }
}

}  // namespace qz_settings
