// Readers of the model listings that agent programs print.
#include <algorithm>
#include <set>

#include "settings/entry_parsers.h"
#include "settings/model_detection.h"
#include "support/text.h"
#include "util/json.h"

namespace qz_settings::tool_status {
namespace {

// Lines split at "\n", a "\r" before it dropped, trimmed.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(trim(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  while (i < line.size()) {
    while (i < line.size() && space(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !space(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

void add_unique(std::vector<std::string>& out, std::string id) {
  if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
}

std::string qualified(std::string_view provider, std::string_view model) {
  std::string prefix = std::string(provider) + "/";
  if (model.starts_with(prefix)) return std::string(model);
  return prefix + std::string(model);
}

}  // namespace

std::string strip_ansi_codes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '\x1b') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) break;
    char next = text[i + 1];
    if (next == '[') {
      size_t j = i + 2;
      while (j < text.size() && !((text[j] >= 'A' && text[j] <= 'Z') || (text[j] >= 'a' && text[j] <= 'z'))) ++j;
      if (j >= text.size()) break;
      i = j + 1;
    } else if (next == ']') {
      size_t j = i + 2;
      bool closed = false;
      while (j < text.size()) {
        if (text[j] == '\x07') {
          i = j + 1;
          closed = true;
          break;
        }
        if (text[j] == '\x1b' && j + 1 < text.size() && text[j + 1] == '\\') {
          i = j + 2;
          closed = true;
          break;
        }
        ++j;
      }
      if (!closed) break;
    } else if ((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z')) {
      i += 2;
    } else {
      ++i;  // drop the ESC, keep what follows
    }
  }
  return out;
}

std::vector<std::string> parse_codex_models(std::string_view output) {
  auto parsed = util::json::parse(output);
  if (!parsed) return {};
  const util::Json* items = nullptr;
  if (parsed->is_object() && parsed->contains("models") && (*parsed)["models"].is_array()) {
    items = &(*parsed)["models"];
  } else if (parsed->is_array()) {
    items = &*parsed;
  }
  if (!items) return {};
  std::vector<std::string> taken;
  std::set<std::string> lowered;
  for (const auto& item : *items) {
    if (!item.is_object()) continue;
    std::string visibility = "list";
    if (auto v = item.find("visibility"); v != item.end() && v->is_string()) visibility = v->get<std::string>();
    if (!equals_ignore_ascii_case(visibility, "list")) continue;
    auto id = item.find("slug");
    if (id == item.end()) id = item.find("id");
    if (id == item.end() || !id->is_string()) continue;
    std::string text = id->get<std::string>();
    if (trim(text).empty()) continue;
    if (!lowered.insert(ascii_lowercase(text)).second) continue;
    taken.push_back(std::move(text));
  }
  constexpr std::string_view kPreferred[] = {"gpt-5.5", "gpt-5.4", "gpt-5.4-mini", "gpt-5.3-codex",
                                             "gpt-5.3-codex-spark"};
  std::vector<std::string> out;
  for (std::string_view want : kPreferred) {
    auto it = std::find_if(taken.begin(), taken.end(), [&](const std::string& id) { return ascii_lowercase(id) == want; });
    if (it != taken.end()) {
      out.push_back(*it);
      taken.erase(it);
    }
  }
  std::sort(taken.begin(), taken.end());
  out.insert(out.end(), taken.begin(), taken.end());
  return out;
}

std::vector<std::string> parse_cursor_models(std::string_view output) {
  std::string clean = strip_ansi_codes(output);
  std::vector<std::string> out;
  for (std::string_view line : lines_of(clean)) {
    size_t sep = line.find(" - ");
    if (sep == std::string_view::npos) continue;
    std::string_view id = trim(line.substr(0, sep));
    if (id.empty() || id.find_first_of(" \t") != std::string_view::npos) continue;
    out.emplace_back(id);
  }
  return out;
}

std::vector<std::string> parse_opencode_models(std::string_view output) {
  std::string clean = strip_ansi_codes(output);
  return ModelListEntries(clean).collect();
}

std::vector<std::string> parse_factory_droid_models(std::string_view output) {
  std::string clean = strip_ansi_codes(output);
  std::vector<std::string> out;
  bool in_section = false;
  for (std::string_view line : lines_of(clean)) {
    bool heading = equals_ignore_ascii_case(line, "Available Models:");
    if (!in_section) {
      in_section = heading;
      continue;
    }
    if (line.empty()) break;
    if (heading) continue;
    if (line.ends_with(':')) break;
    auto words = words_of(line);
    if (words.empty() || words[0].starts_with('-')) continue;
    add_unique(out, std::string(words[0]));
  }
  return out;
}

std::vector<std::string> parse_pi_models(std::string_view output) {
  std::string clean = strip_ansi_codes(output);
  std::vector<std::string> out;
  for (std::string_view line : lines_of(clean)) {
    auto words = words_of(line);
    if (words.size() < 2) continue;
    if (equals_ignore_ascii_case(words[0], "provider") || equals_ignore_ascii_case(words[1], "model")) continue;
    add_unique(out, qualified(words[0], words[1]));
  }
  return out;
}

std::vector<std::string> parse_pi_rpc_models(std::string_view output) {
  std::vector<std::string> out;
  for (size_t start = 0; start < output.size();) {
    size_t end = output.find('\n', start);
    std::string_view line = output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? output.size() : end + 1;
    auto parsed = util::json::parse(line);
    if (!parsed || !parsed->is_object()) continue;
    const util::Json& doc = *parsed;
    auto is_string = [&](const char* key, std::string_view want) {
      auto it = doc.find(key);
      return it != doc.end() && it->is_string() && it->get<std::string>() == want;
    };
    if (!is_string("type", "response") || !is_string("command", "get_available_models")) continue;
    auto success = doc.find("success");
    if (success == doc.end() || !success->is_boolean() || !success->get<bool>()) continue;
    auto data = doc.find("data");
    if (data == doc.end() || !data->is_object()) continue;
    auto models = data->find("models");
    if (models == data->end() || !models->is_array()) continue;
    for (const auto& model : *models) {
      if (!model.is_object()) continue;
      auto id = model.find("id");
      if (id == model.end() || !id->is_string()) continue;
      std::string model_id(trim(id->get<std::string>()));
      if (model_id.empty()) continue;
      auto provider = model.find("provider");
      std::string provider_name;
      if (provider != model.end() && provider->is_string()) provider_name = std::string(trim(provider->get<std::string>()));
      add_unique(out, provider_name.empty() ? model_id : qualified(provider_name, model_id));
    }
  }
  return out;
}

}  // namespace qz_settings::tool_status
