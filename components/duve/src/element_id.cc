#include "duve/element_id.h"

#include <algorithm>

namespace duve {
namespace {

struct Hasher {
  uint64_t state = 0xcbf29ce484222325ull;

  void bytes(std::string_view text) {
    for (unsigned char c : text) state = (state ^ c) * 0x100000001b3ull;
    word(text.size());
  }
  void word(uint64_t value) {
    state ^= value + 0x9e3779b97f4a7c15ull + (state << 6) + (state >> 2);
    state *= 0xff51afd7ed558ccdull;
  }
};

// Path components as the path would be walked: repeated and trailing
// separators make no component of their own.
std::vector<std::string> components(const std::filesystem::path& path) {
  std::vector<std::string> out;
  for (const auto& part : path) {
    if (!part.empty()) out.push_back(part.string());
  }
  return out;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return a.native() == b.native() || components(a) == components(b);
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

bool operator==(const ElementId& a, const ElementId& b) {
  if (a.value_.index() != b.value_.index()) return false;
  return std::visit(
      Overloaded{
          [&](const ElementId::EntityView& x) { return x.entity == std::get<ElementId::EntityView>(b.value_).entity; },
          [&](const ElementId::Number& x) { return x.value == std::get<ElementId::Number>(b.value_).value; },
          [&](const ElementId::Label& x) { return x.text == std::get<ElementId::Label>(b.value_).text; },
          [&](const ElementId::Uuid& x) { return x.bytes == std::get<ElementId::Uuid>(b.value_).bytes; },
          [&](const ElementId::FocusHandle& x) { return x.focus == std::get<ElementId::FocusHandle>(b.value_).focus; },
          [&](const ElementId::LabelAndNumber& x) {
            const auto& y = std::get<ElementId::LabelAndNumber>(b.value_);
            return x.label == y.label && x.number == y.number;
          },
          [&](const ElementId::FilePath& x) {
            return same_path(*x.path, *std::get<ElementId::FilePath>(b.value_).path);
          },
          [&](const ElementId::SourceLocation& x) {
            const auto& y = std::get<ElementId::SourceLocation>(b.value_);
            return x.line == y.line && x.column == y.column && std::string_view(x.file) == std::string_view(y.file);
          },
          [&](const ElementId::LabelledChild& x) {
            const auto& y = std::get<ElementId::LabelledChild>(b.value_);
            return (x.parent == y.parent || *x.parent == *y.parent) && x.label == y.label;
          },
      },
      a.value_);
}

size_t ElementId::hash() const {
  Hasher h;
  h.word(tag());
  std::visit(Overloaded{
                 [&](const EntityView& x) { h.word(x.entity.as_u64()); },
                 [&](const Number& x) { h.word(x.value); },
                 [&](const Label& x) { h.bytes(x.text); },
                 [&](const Uuid& x) {
                   h.bytes(std::string_view(reinterpret_cast<const char*>(x.bytes.data()), x.bytes.size()));
                 },
                 [&](const FocusHandle& x) { h.word(x.focus.as_u64()); },
                 [&](const LabelAndNumber& x) {
                   h.bytes(x.label);
                   h.word(x.number);
                 },
                 [&](const FilePath& x) {
                   for (const auto& part : components(*x.path)) h.bytes(part);
                 },
                 [&](const SourceLocation& x) {
                   h.bytes(x.file);
                   h.word(x.line);
                   h.word(x.column);
                 },
                 [&](const LabelledChild& x) {
                   h.word(x.parent->hash());
                   h.bytes(x.label);
                 },
             },
             value_);
  return static_cast<size_t>(h.state);
}

std::string ElementId::to_string() const {
  return std::visit(
      Overloaded{
          [](const EntityView& x) { return fmt::format("view-{}", x.entity.as_u64()); },
          [](const Number& x) { return fmt::format("{}", x.value); },
          [](const Label& x) { return x.text.str(); },
          [](const Uuid& x) {
            std::string out;
            for (size_t i = 0; i < x.bytes.size(); ++i) {
              if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
              out += fmt::format("{:02x}", x.bytes[i]);
            }
            return out;
          },
          [](const FocusHandle&) { return std::string("FocusHandle"); },
          [](const LabelAndNumber& x) { return fmt::format("{}-{}", x.label.view(), x.number); },
          [](const FilePath& x) { return x.path->string(); },
          [](const SourceLocation& x) { return fmt::format("{}:{}:{}", x.file, x.line, x.column); },
          [](const LabelledChild& x) { return fmt::format("{}-{}", x.parent->to_string(), x.label.view()); },
      },
      value_);
}

GlobalElementId::GlobalElementId(std::span<const ElementId> path) {
  Hasher h;
  for (const ElementId& id : path) h.word(id.hash());
  data_ = std::make_shared<const Data>(Data{std::vector<ElementId>(path.begin(), path.end()), static_cast<size_t>(h.state)});
}

}  // namespace duve
