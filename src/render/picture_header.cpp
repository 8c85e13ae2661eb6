#include "render/picture_header.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace render {
namespace {

// The format whose magic bytes `bytes` starts with, if any of the three.
std::optional<PictureFormat> FormatOf(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xD8\xFF")) return PictureFormat::kJpeg;
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return PictureFormat::kPng;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return PictureFormat::kGif;
  return std::nullopt;
}

// Whether the picture is decoded at its full size whatever size it is shown at: a GIF, or a
// PNG whose header (the interlace byte of IHDR, 28 bytes in) says it is interlaced.
bool DecodedWhole(PictureFormat format, std::string_view bytes) {
  constexpr std::size_t kPngInterlace = 28;
  if (format == PictureFormat::kGif) return true;
  return format == PictureFormat::kPng && bytes.size() > kPngInterlace &&
         bytes[kPngInterlace] != 0;
}

}  // namespace

core::Result<PictureHeader> ReadPictureHeader(std::string_view bytes) {
  const std::optional<PictureFormat> format = FormatOf(bytes);
  if (!format) return core::Fail("not a picture: neither JPEG, PNG nor GIF");
  int width = 0;
  int height = 0;
  int channels = 0;
  // The header only: the pixels are not touched.
  if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                             static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)),
                             &width, &height, &channels))
    return core::Fail(std::string("not a picture: ") + stbi_failure_reason());
  const std::int64_t pixels = std::int64_t{width} * height;
  const std::int64_t most = DecodedWhole(*format, bytes) ? kMaxWholePixels : kMaxPixels;
  if (width <= 0 || height <= 0 || pixels > most)
    return core::Fail("not a picture: " + std::to_string(width) + "x" + std::to_string(height) +
                      " pixels are too many for a cover");
  return PictureHeader{*format, width, height};
}

}  // namespace render
