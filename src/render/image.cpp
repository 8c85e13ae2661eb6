/*
 * Turns picture bytes into RGBA images and works out where the cover goes on the screen. Decoding
 * reads the header first to choose the decoder, and that decoder may already shrink while reading.
 * Scale then brings the result to the exact requested size by bilinear sampling. PlaceCover,
 * WithinWindow and PlaceInCells turn the image box's cells into pixel rectangles, and GetImg joins
 * reading the cached file with decoding at the placement's size.
 */
#include "render/image.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cache/cache.h"
#include "config/config.h"
#include "render/picture_decoders.h"
#include "render/picture_header.h"

namespace render {
namespace {

// One channel of the four, interpolated between the four pixels around (x, y).
std::uint8_t Sample(const Image& image, int x0, int y0, int x1, int y1, float fx, float fy,
                    int channel) {
  // The index (y × width + x) × 4 + channel is computed in size_t so that it cannot overflow int.
  const auto at = [&](int x, int y) {
    return static_cast<float>(
        image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                    static_cast<std::size_t>(x)) *
                       4 +
                   static_cast<std::size_t>(channel)]);
  };
  // Interpolates along the top and bottom rows by fx, then between them by fy. For example, 0 and
  // 255 with fx 0.5 give 127.5 on both rows, which lround makes 128.
  const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
  const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
  return static_cast<std::uint8_t>(std::lround(std::clamp(top + (bottom - top) * fy, 0.f, 255.f)));
}

// Where destination pixel `d` of `to` samples a source of `from` pixels: its centre mapped
// back, held inside the source.
float SourceAt(int d, int from, int to) {
  // Maps the centre of a destination pixel back into the source. With from 4 and to 2, d 0 gives
  // 0.5 and d 1 gives 2.5. With from 2 and to 4, d 0 gives -0.25, which the clamp raises to 0.
  const float s =
      (static_cast<float>(d) + 0.5f) * static_cast<float>(from) / static_cast<float>(to) - 0.5f;
  return std::clamp(s, 0.f, static_cast<float>(from - 1));
}

// The picture at least `width` × `height` large, by its format's decoder.
core::Result<Image> DecodeShrunk(std::string_view bytes, const PictureHeader& header, int width,
                                 int height, const std::stop_token& stop) {
  // A format with no case here falls through to "not a picture".
  switch (header.format) {
    case PictureFormat::kJpeg:
      return DecodeJpeg(bytes, width, height, stop);
    case PictureFormat::kPng:
      return DecodePng(bytes, header, width, height, stop);
    case PictureFormat::kGif:
      return DecodeGif(bytes, header, width, height);
  }
  return core::Fail("not a picture");
}

}  // namespace

core::Result<Image> DecodeImage(std::string_view bytes) {
  auto header = ReadPictureHeader(bytes);
  if (!header) return std::unexpected(header.error());
  // Asks for the header's own size, so the result is not rescaled. The default stop token never
  // stops.
  return DecodeImage(bytes, header->width, header->height, {});
}

core::Result<Image> DecodeImage(std::string_view bytes, int width, int height,
                                const std::stop_token& stop) {
  auto header = ReadPictureHeader(bytes);
  if (!header) return std::unexpected(header.error());
  auto decoded = DecodeShrunk(bytes, *header, width, height, stop);
  if (!decoded) return decoded;
  // When the decoder already produced exactly the requested size, no scaling pass is needed.
  if (decoded->width == width && decoded->height == height) return decoded;
  // The shrunk picture goes as soon as the scaled one is made.
  return Scale(*std::exchange(decoded, Image{}), width, height);
}

core::Result<Image> LoadImage(const std::string& path) {
  auto bytes = cache::ReadFile(path);
  if (!bytes) return std::unexpected(bytes.error());
  return DecodeImage(*bytes);
}

Image Scale(const Image& image, int width, int height) {
  // Out-of-range sizes give an empty Image, with width 0.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      static_cast<long long>(width) * height > kMaxScaledPixels)
    return {};
  Image scaled{width, height, {}};
  scaled.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // out walks the destination in row order, four bytes per pixel, matching the rgba layout.
  std::size_t out = 0;
  for (int dy = 0; dy < height; ++dy) {
    const float sy = SourceAt(dy, image.height, height);
    // sy is at least 0 after the clamp, so the cast floors it. y1 is held at the last row, so the
    // bottom edge samples itself.
    const int y0 = static_cast<int>(sy);
    const int y1 = std::min(y0 + 1, image.height - 1);
    const float fy = sy - static_cast<float>(y0);
    for (int dx = 0; dx < width; ++dx) {
      const float sx = SourceAt(dx, image.width, width);
      const int x0 = static_cast<int>(sx);
      const int x1 = std::min(x0 + 1, image.width - 1);
      const float fx = sx - static_cast<float>(x0);
      for (int channel = 0; channel < 4; ++channel)
        scaled.rgba[out++] = Sample(image, x0, y0, x1, y1, fx, fy, channel);
    }
  }
  return scaled;
}

CoverSettings CoverSettingsFromConfig() {
  return {static_cast<int>(config::GetInt("ADDITIONAL_PADDING_X")),
          static_cast<int>(config::GetInt("ADDITIONAL_PADDING_Y")),
          static_cast<float>(config::GetFloat("IMAGE_WIDTH_EXTRA_X")),
          static_cast<float>(config::GetFloat("IMAGE_WIDTH_EXTRA_Y"))};
}

Placement PlaceCover(const ui::ImageArea& area, std::pair<float, float> cell,
                     const CoverSettings& settings) {
  const auto [cellWidth, cellHeight] = cell;
  // Every product is a float cut toward zero, as the screen's own pixel arithmetic is.
  const auto cut = [](float value) {
    // A non-finite value becomes 0, and the clamp keeps the cast to int in range. For example,
    // ImgX 3 with cells 9.6 wide gives 28.8, cut to 28, and paddingX 12 makes x 40.
    return std::isfinite(value) ? static_cast<int>(std::clamp(value, -1e9f, 1e9f)) : 0;
  };
  return {settings.paddingX + cut(static_cast<float>(area.ImgX) * cellWidth),
          settings.paddingY + cut(static_cast<float>(area.ImgY) * cellHeight),
          cut((settings.extraX + cellWidth) * static_cast<float>(area.ImgW)),
          cut((settings.extraY + cellHeight) * static_cast<float>(area.ImgH))};
}

Placement WithinWindow(const Placement& placement, int width, int height) {
  Placement within = placement;
  // Keeps only the room right of x. For example, x 40 in a 100-wide window cuts width 80 to 60. An
  // x past the edge leaves a negative width, which Empty() then reports.
  if (width > 0) within.width = std::min(within.width, width - within.x);
  if (height > 0) within.height = std::min(within.height, height - within.y);
  return within;
}

Placement PlaceInCells(const ui::ImageArea& area, std::pair<float, float> cell) {
  // One border cell is dropped on each side. For example, ImgW 10 leaves 8 columns, and at 9.6
  // pixels per cell that is 76.8, cut to 76. x and y stay in cells here.
  const int columns = area.ImgW - 2;
  const int rows = area.ImgH - 2;
  if (columns <= 0 || rows <= 0) return {};
  return {area.ImgX + 1, area.ImgY + 1, static_cast<int>(static_cast<float>(columns) * cell.first),
          static_cast<int>(static_cast<float>(rows) * cell.second)};
}

core::Result<Image> GetImg(const std::string& uri, const Placement& placement,
                           const std::stop_token& stop) {
  // Refused before the file is read.
  if (placement.Empty()) return core::Fail("no room for a picture");
  auto bytes = cache::ReadFile(uri);
  if (!bytes) return std::unexpected(bytes.error());
  return DecodeImage(*bytes, placement.width, placement.height, stop);
}

}  // namespace render
