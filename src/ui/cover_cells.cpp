#include "ui/cover_cells.h"

#include <algorithm>

#include "term/graphics.h"

namespace ui {

void PaintCoverCells(term::Screen& screen, int x, int y, int width, int height) {
  const auto picture = term::Graphics().Cells();
  if (!picture) return;
  // A picture made for a box of another size shows cut until the renderer sends one that
  // fits; it never reaches past the box.
  const int columns = std::min(width, picture->width);
  const int rows = std::min(height, picture->height);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const auto& cell = picture->cells[static_cast<std::size_t>(row * picture->width + column)];
      screen.SetContent(
          x + column, y + row, cell.character, {},
          term::Style().WithForeground(cell.foreground).WithBackground(cell.background));
    }
}

}  // namespace ui
