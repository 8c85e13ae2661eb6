#pragma once

// The grid of cells behind a screen. Owns its cells; not thread-safe: one drawing thread
// uses it at a time.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "term/screen.h"
#include "term/style.h"

namespace term {

struct Cell {
  char32_t main = U' ';
  std::u32string combining;
  Style style;
  std::uint8_t width = 1;  // columns the main character takes: 1 or 2

  friend bool operator==(const Cell&, const Cell&) = default;
};

class CellBuffer {
 public:
  CellBuffer() = default;
  CellBuffer(int width, int height) { Resize(width, height); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Changes the size, keeping the cells that stay inside; new cells are blank.
  void Resize(int width, int height);

  // Positions outside the grid are ignored.
  void Set(int x, int y, char32_t mainc, std::span<const char32_t> combining, Style style);
  CellContent Get(int x, int y) const;
  void Fill(char32_t c, Style style);

  // Unchecked access for the diff output.
  const Cell& At(int x, int y) const { return cells_[Index(x, y)]; }
  Cell& At(int x, int y) { return cells_[Index(x, y)]; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace term
