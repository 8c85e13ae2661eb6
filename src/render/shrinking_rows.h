#pragma once

// A picture taken in row by row as it is decoded and kept only at a fraction of its size:
// each block of factor × factor pixels is averaged into one, so the full-size picture is
// never held. The factor is chosen to leave the picture at least as large as it is to be
// shown, for the bilinear scaling that follows.
//
// A plain value; one thread at a time.

#include <cstdint>
#include <vector>

#include "render/image.h"

namespace render {

// The largest whole factor that leaves `width` × `height` at least `toWidth` × `toHeight`.
int ShrinkFactor(int width, int height, int toWidth, int toHeight);

class ShrinkingRows {
 public:
  // A picture of `width` × `height` pixels, to be shrunk by `factor` (1 keeps every pixel).
  ShrinkingRows(int width, int height, int factor);

  // The next row: `width` pixels of red, green, blue and alpha.
  void Add(const std::uint8_t* rgba);
  // The shrunk picture, once every row is in.
  Image Take() &&;

 private:
  // Writes the block row summed so far into the picture.
  void Flush();

  int width_;
  int factor_;
  int rowsInBlock_ = 0;
  int outRow_ = 0;
  std::vector<std::uint64_t> sums_;  // one block row, per channel of each output pixel (a
                                     // block of 6000 × 6000 pixels overflows 32 bits)
  Image image_;
};

}  // namespace render
