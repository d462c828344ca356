#include "qz_terminal_core/term/row.h"

#include <limits>

namespace qz_terminal_core::term {

namespace {
bool is_default_blank(const Cell& cell) {
  return cell.c == U' ' && cell.extra == 0 && cell.bg == Color::named(kBackground) &&
         (cell.flags & ~flags::kWrapline) == 0;
}
}  // namespace

uint16_t Row::add_extra(const CellExtra& value) {
  if (!extras.empty() && extras.back() == value) return static_cast<uint16_t>(extras.size());
  if (extras.size() >= std::max<size_t>(cells.size() * 2, 64)) compact();
  if (extras.size() >= std::numeric_limits<uint16_t>::max()) return 0;
  extras.push_back(value);
  return static_cast<uint16_t>(extras.size());
}

CellExtra& Row::own_extra(Cell& cell) {
  CellExtra copy = cell.extra == 0 ? CellExtra{} : extras[cell.extra - 1];
  if (extras.size() >= std::max<size_t>(cells.size() * 2, 64)) {
    cell.extra = 0;
    compact();
  }
  extras.push_back(std::move(copy));
  cell.extra = static_cast<uint16_t>(extras.size());
  return extras.back();
}

void Row::compact() {
  std::vector<CellExtra> kept;
  std::vector<uint16_t> remap(extras.size() + 1, 0);
  for (auto& cell : cells) {
    if (cell.extra == 0) continue;
    uint16_t& target = remap[cell.extra];
    if (target == 0) {
      kept.push_back(std::move(extras[cell.extra - 1]));
      target = static_cast<uint16_t>(kept.size());
    }
    cell.extra = target;
  }
  extras = std::move(kept);
}

size_t Row::occupied() const {
  size_t n = cells.size();
  while (n > 0 && is_default_blank(cells[n - 1])) --n;
  return n;
}

}  // namespace qz_terminal_core::term
