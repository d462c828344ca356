#pragma once
// `ElementId`: the name an element carries so that the window finds the same
// element again in the next frame. Element state lives under the path of
// identifiers from the root to the element (`GlobalElementId`), so ids need
// only be unique among siblings. Cheap to copy: strings, paths and the parent
// of a labelled child are shared, never copied.
//
//   ElementId("workspace-root");          // a label
//   ElementId(3u);                        // a number
//   ElementId::labelled_child(list, "item");   // prints "list-item"
//
// Plain values: any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "duve/entity_id.h"
#include "duve/focus_id.h"
#include "duve/shared_string.h"

namespace duve {

class ElementId {
 public:
  struct EntityView {
    EntityId entity;
  };
  struct Number {
    uint64_t value;
  };
  struct Label {
    SharedString text;
  };
  struct Uuid {
    std::array<uint8_t, 16> bytes;
  };
  struct FocusHandle {
    FocusId focus;
  };
  struct LabelAndNumber {
    SharedString label;
    uint64_t number;
  };
  struct FilePath {
    std::shared_ptr<const std::filesystem::path> path;
  };
  struct SourceLocation {
    const char* file;
    uint32_t line;
    uint32_t column;
  };
  struct LabelledChild {
    std::shared_ptr<const ElementId> parent;
    SharedString label;
  };
  // The alternative index is the tag.
  using Value = std::variant<EntityView, Number, Label, Uuid, FocusHandle, LabelAndNumber, FilePath, SourceLocation,
                             LabelledChild>;

  ElementId(Value value) : value_(std::move(value)) {}
  ElementId(SharedString label) : value_(Label{std::move(label)}) {}
  // A string literal, borrowed for the whole run.
  template <size_t N>
  ElementId(const char (&literal)[N]) : value_(Label{SharedString::from_static(std::string_view(literal, N - 1))}) {}
  ElementId(uint64_t number) : value_(Number{number}) {}
  ElementId(uint32_t number) : value_(Number{number}) {}
  ElementId(int number) : value_(Number{static_cast<uint64_t>(number)}) {}

  static ElementId entity_view(EntityId entity) { return ElementId(EntityView{entity}); }
  static ElementId label_and_number(SharedString label, uint64_t number) {
    return ElementId(LabelAndNumber{std::move(label), number});
  }
  static ElementId file_path(std::filesystem::path path) {
    return ElementId(FilePath{std::make_shared<const std::filesystem::path>(std::move(path))});
  }
  static ElementId labelled_child(ElementId parent, SharedString label) {
    return ElementId(LabelledChild{std::make_shared<const ElementId>(std::move(parent)), std::move(label)});
  }

  uint8_t tag() const { return static_cast<uint8_t>(value_.index()); }
  const Value& value() const { return value_; }

  friend bool operator==(const ElementId& a, const ElementId& b);
  size_t hash() const;
  // "view-5", "7", "row-3", "list-item", a path, "file:line:column", ...
  std::string to_string() const;

 private:
  Value value_;
};

// An element's identity across frames: the ids from the root down to the
// element, its own last. Shared and immutable; copies cost one count.
class GlobalElementId {
 public:
  explicit GlobalElementId(std::span<const ElementId> path);

  std::span<const ElementId> path() const { return data_->ids; }
  size_t hash() const { return data_->hash; }
  friend bool operator==(const GlobalElementId& a, const GlobalElementId& b) {
    return a.data_ == b.data_ || (a.data_->hash == b.data_->hash && a.data_->ids == b.data_->ids);
  }

 private:
  struct Data {
    std::vector<ElementId> ids;
    size_t hash;
  };
  std::shared_ptr<const Data> data_;
};

}  // namespace duve

template <>
struct std::hash<duve::ElementId> {
  size_t operator()(const duve::ElementId& id) const noexcept { return id.hash(); }
};

template <>
struct std::hash<duve::GlobalElementId> {
  size_t operator()(const duve::GlobalElementId& id) const noexcept { return id.hash(); }
};

template <>
struct fmt::formatter<duve::ElementId> : fmt::formatter<std::string_view> {
  auto format(const duve::ElementId& id, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(id.to_string(), ctx);
  }
};
