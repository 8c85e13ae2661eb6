/*
 * Shrinks a picture by box averaging while its rows arrive: Add sums each row into per-channel
 * totals for its output row, and after `factor` rows Flush writes their rounded averages and
 * clears the totals. Take flushes a last, shorter block, so every row must be added before it.
 */
#include "render/shrinking_rows.h"

#include <algorithm>
#include <cstddef>

namespace render {

int ShrinkFactor(int width, int height, int toWidth, int toHeight) {
  if (toWidth <= 0 || toHeight <= 0) return 1;
  // Example: 3000 × 2000 shown at 400 × 300 gives min(7, 6) = 6, leaving 500 × 334; a zero or
  // negative target keeps 1.
  return std::max(1, std::min(width / toWidth, height / toHeight));
}

ShrinkingRows::ShrinkingRows(int width, int height, int factor)
    : width_(width), factor_(std::max(1, factor)) {
  image_.width = (width + factor_ - 1) / factor_;
  image_.height = (height + factor_ - 1) / factor_;
  image_.rgba.resize(static_cast<std::size_t>(image_.width) *
                     static_cast<std::size_t>(image_.height) * 4);
  sums_.assign(static_cast<std::size_t>(image_.width) * 4, 0);
}

void ShrinkingRows::Add(const std::uint8_t* rgba) {
  // Rows past the picture's height are dropped.
  if (outRow_ >= image_.height) return;
  for (int x = 0; x < width_; ++x) {
    const std::size_t to = static_cast<std::size_t>(x / factor_) * 4;
    const std::size_t from = static_cast<std::size_t>(x) * 4;
    for (std::size_t channel = 0; channel < 4; ++channel)
      sums_[to + channel] += rgba[from + channel];
  }
  if (++rowsInBlock_ == factor_) Flush();
}

void ShrinkingRows::Flush() {
  if (rowsInBlock_ == 0 || outRow_ >= image_.height) return;
  std::uint8_t* out = image_.rgba.data() + static_cast<std::size_t>(outRow_) *
                                               static_cast<std::size_t>(image_.width) * 4;
  for (int x = 0; x < image_.width; ++x) {
    // The last block of a row may be narrower.
    const std::uint32_t columns =
        static_cast<std::uint32_t>(std::min(factor_, width_ - x * factor_));
    const std::uint64_t count = std::uint64_t{columns} * static_cast<std::uint64_t>(rowsInBlock_);
    for (std::size_t channel = 0; channel < 4; ++channel) {
      std::uint64_t& sum = sums_[static_cast<std::size_t>(x) * 4 + channel];
      out[static_cast<std::size_t>(x) * 4 + channel] =
          static_cast<std::uint8_t>((sum + count / 2) / count);
      sum = 0;
    }
  }
  rowsInBlock_ = 0;
  ++outRow_;
}

Image ShrinkingRows::Take() && {
  Flush();  // a last, shorter block of rows
  return std::move(image_);
}

}  // namespace render
