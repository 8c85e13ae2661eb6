#pragma once

// Pictures as the renderer handles them: decoded from JPEG, PNG or GIF (recognised by their
// content, whatever the file is called), scaled with bilinear interpolation, and placed in
// pixels over the image box of the screen.
//
// Pure functions and plain values; any thread.

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "ui/image_area.h"

namespace render {

// Pixels row by row, four bytes each: red, green, blue, alpha.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// A picture of larger sides is refused rather than decoded: a cover is never that large, and
// a hostile file must not take all memory.
inline constexpr int kMaxSide = 16384;

// Decodes a picture from its bytes at its own size. Only JPEG, PNG and GIF of no more than
// kMaxPixels (picture_header.h) are taken.
core::Result<Image> DecodeImage(std::string_view bytes);

// Decodes a picture from its bytes scaled to exactly `width` × `height` (both above 0),
// never holding it at its full size when the format allows (JPEG, PNG). Gives up with an
// error once `stop` is stopped.
core::Result<Image> DecodeImage(std::string_view bytes, int width, int height,
                                const std::stop_token& stop);

// Reads and decodes the picture file at `path`, at its own size.
core::Result<Image> LoadImage(const std::string& path);

// The most pixels a scaled picture may have: more than any screen shows (an 8K one), so that
// a size from a broken setting or terminal is refused rather than allocated.
inline constexpr long long kMaxScaledPixels = 7680LL * 4320LL;

// `image` scaled to exactly `width` × `height` (both above 0) with bilinear interpolation;
// the proportions are not kept. An empty image for a size of no side, a side above kMaxSide
// or more than kMaxScaledPixels pixels.
Image Scale(const Image& image, int width, int height);

// The fine placement settings, in pixels.
struct CoverSettings {
  int paddingX = 12;     // added to the picture's x position
  int paddingY = 16;     // added to its y position
  float extraX = -1.5f;  // added to the cell width when sizing the picture
  float extraY = -3.75f;
};

// The settings from the configuration (ADDITIONAL_PADDING_X/Y, IMAGE_WIDTH_EXTRA_X/Y).
CoverSettings CoverSettingsFromConfig();

// Where the picture goes and how large it is, in pixels of the terminal window.
struct Placement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  // Nothing can be shown: before the first draw, or on a terminal without pixel sizes.
  bool Empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The picture's place for the image box `area` (in cells) with cells of `cell` (width,
// height) pixels. Computed in 32-bit floating point and cut toward zero, as the box's
// pixels are: x = paddingX + ImgX × cell width, width = (extraX + cell width) × ImgW, and
// the same downwards.
Placement PlaceCover(const ui::ImageArea& area, std::pair<float, float> cell,
                     const CoverSettings& settings);

// `placement` cut at the right and bottom edges of a window of `width` × `height` pixels
// (unchanged when either is 0, unknown), so that a picture never outgrows the window.
Placement WithinWindow(const Placement& placement, int width, int height);

// The picture's place when the terminal draws it: x and y are the column and row of the
// first cell inside the box's border, width and height the pixels of the cells inside it.
Placement PlaceInCells(const ui::ImageArea& area, std::pair<float, float> cell);

// Loads the picture at `uri` scaled for `placement`; an error when it cannot be read or
// decoded, the placement is empty (nothing is read then), or `stop` is stopped meanwhile.
core::Result<Image> GetImg(const std::string& uri, const Placement& placement,
                           const std::stop_token& stop = {});

}  // namespace render
