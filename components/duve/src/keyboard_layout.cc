#include "duve/keyboard_layout.h"

#include <span>
#include <utility>

#include "util/utf8.h"

namespace duve {
namespace {

using Pair = std::pair<char32_t, char32_t>;

// German and Austrian layouts.
constexpr Pair kGerman[] = {
    {U'"', U'`'},      {U'#', U'\u00A7'}, {U'&', U'/'},       {U'(', U')'},      {U')', U'='},      {U'*', U'('},
    {U'/', U'\u00DF'}, {U':', U'\u00DC'}, {U';', U'\u00FC'},  {U'<', U';'},      {U'=', U'*'},      {U'>', U':'},
    {U'@', U'"'},      {U'[', U'\u00F6'}, {U'\'', U'\u00B4'}, {U'\\', U'#'},     {U']', U'\u00E4'}, {U'^', U'&'},
    {U'`', U'<'},      {U'{', U'\u00D6'}, {U'|', U'\''},      {U'}', U'\u00C4'}, {U'~', U'>'},
};
// British and Irish layouts.
constexpr Pair kBritish[] = {{U'#', U'\u00A3'}};
constexpr Pair kHawaiian[] = {{U'\'', U'\u02BB'}};
// US international with dead keys.
constexpr Pair kUsInternational[] = {{U'^', U'\u02C6'}, {U'~', U'\u02DC'}};
constexpr Pair kMaltese[] = {
    {U'#', U'\u00A3'}, {U'[', U'\u0121'}, {U']', U'\u0127'}, {U'`', U'\u017C'},
    {U'{', U'\u0120'}, {U'}', U'\u0126'}, {U'~', U'\u017B'},
};

struct LayoutTable {
  std::string_view layout_id;
  std::span<const Pair> pairs;
};

constexpr LayoutTable kLayouts[] = {
    {"de", kGerman},
    {"de(nodeadkeys)", kGerman},
    {"de(deadacute)", kGerman},
    {"de(deadgraveacute)", kGerman},
    {"de(deadtilde)", kGerman},
    {"de(e1)", kGerman},
    {"de(e2)", kGerman},
    {"de(T3)", kGerman},
    {"de(mac)", kGerman},
    {"de(mac_nodeadkeys)", kGerman},
    {"at", kGerman},
    {"at(nodeadkeys)", kGerman},
    {"at(mac)", kGerman},
    {"gb", kBritish},
    {"gb(extd)", kBritish},
    {"gb(intl)", kBritish},
    {"gb(mac)", kBritish},
    {"gb(mac_intl)", kBritish},
    {"ie", kBritish},
    {"ie(UnicodeExpert)", kBritish},
    {"us(haw)", kHawaiian},
    {"us(intl)", kUsInternational},
    {"mt", kMaltese},
    {"mt(alt-gb)", kMaltese},
};

}  // namespace

std::optional<KeyEquivalents> key_equivalents_for_layout(std::string_view layout_id) {
  for (const LayoutTable& table : kLayouts) {
    if (table.layout_id != layout_id) continue;
    KeyEquivalents map;
    map.reserve(table.pairs.size());
    for (auto [from, to] : table.pairs) map.emplace(from, to);
    return map;
  }
  return std::nullopt;
}

KeybindingKeystroke LayoutKeyboardMapper::map_key_equivalent(Keystroke keystroke, bool use_key_equivalents) const {
  if (!use_key_equivalents || !key_equivalents_ || keystroke.key.empty()) return {std::move(keystroke)};
  util::utf8::Decoded first = util::utf8::decode(keystroke.key);
  if (first.length != keystroke.key.size()) return {std::move(keystroke)};
  if (auto it = key_equivalents_->find(first.scalar); it != key_equivalents_->end()) {
    keystroke.key.clear();
    util::utf8::append(keystroke.key, it->second);
  }
  return {std::move(keystroke)};
}

KeyboardLayoutTracker::KeyboardLayoutTracker(KeyboardLayout initial)
    : layout_(std::move(initial)), mapper_(std::make_shared<LayoutKeyboardMapper>(layout_.id)) {}

KeyboardLayout KeyboardLayoutTracker::layout() const {
  std::lock_guard lock(mutex_);
  return layout_;
}

std::shared_ptr<PlatformKeyboardMapper> KeyboardLayoutTracker::mapper() const {
  std::lock_guard lock(mutex_);
  return mapper_;
}

void KeyboardLayoutTracker::layout_changed(KeyboardLayout layout) {
  auto mapper = std::make_shared<LayoutKeyboardMapper>(layout.id);
  {
    std::lock_guard lock(mutex_);
    layout_ = std::move(layout);
    mapper_ = std::move(mapper);
  }
  callback_.call();
}

}  // namespace duve
