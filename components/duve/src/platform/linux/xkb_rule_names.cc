#include "platform/linux/xkb_rule_names.h"

namespace duve::linux_platform {
namespace {

std::string_view list_entry(std::string_view list, uint32_t index) {
  size_t start = 0;
  for (uint32_t i = 0; i < index; ++i) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
  size_t end = list.find(',', start);
  return list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

XkbRuleNames parse_xkb_rules_names(std::string_view property) {
  XkbRuleNames names;
  std::string* fields[] = {&names.rules, &names.model, &names.layout, &names.variant, &names.options};
  size_t start = 0;
  for (std::string* field : fields) {
    if (start >= property.size()) break;
    size_t end = property.find('\0', start);
    if (end == std::string_view::npos) end = property.size();
    field->assign(property.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string layout_id(const XkbRuleNames& names, uint32_t index) {
  std::string_view layout = list_entry(names.layout, index);
  if (layout.empty()) return {};
  std::string id(layout);
  std::string_view variant = list_entry(names.variant, index);
  if (!variant.empty()) {
    id += '(';
    id += variant;
    id += ')';
  }
  return id;
}

}  // namespace duve::linux_platform
