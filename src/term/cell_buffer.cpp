#include "term/cell_buffer.h"

#include <algorithm>
#include <utility>

#include <utf8proc.h>

namespace term {

int CharWidth(char32_t c) {
  // Printable ASCII fills most cells of every frame.
  if (c >= 0x20 && c < 0x7F) return 1;
  if (c > 0x10FFFF) return 0;
  return utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
}

void CellBuffer::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  std::vector<Cell> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const int keepWidth = std::min(width, width_);
  const int keepHeight = std::min(height, height_);
  for (int y = 0; y < keepHeight; ++y) {
    for (int x = 0; x < keepWidth; ++x) {
      cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)] = std::move(At(x, y));
    }
  }
  cells_ = std::move(cells);
  width_ = width;
  height_ = height;
}

void CellBuffer::Set(int x, int y, char32_t mainc, std::span<const char32_t> combining,
                     Style style) {
  if (!Contains(x, y)) return;
  Cell& cell = At(x, y);
  cell.main = mainc;
  // Nearly every cell has no combining characters, and clearing is far cheaper than assigning.
  if (combining.empty())
    cell.combining.clear();
  else
    cell.combining.assign(combining.begin(), combining.end());
  cell.style = style;
  // A zero-width main character is drawn on a blank of its own, so it still takes a column.
  cell.width = CharWidth(mainc) == 2 ? 2 : 1;
}

CellContent CellBuffer::Get(int x, int y) const {
  if (!Contains(x, y)) return CellContent{};
  const Cell& cell = At(x, y);
  return CellContent{cell.main, cell.combining, cell.style, cell.width};
}

void CellBuffer::Fill(char32_t c, Style style) {
  const std::uint8_t width = CharWidth(c) == 2 ? 2 : 1;
  for (Cell& cell : cells_) {
    cell.main = c;
    cell.combining.clear();
    cell.style = style;
    cell.width = width;
  }
}

}  // namespace term
