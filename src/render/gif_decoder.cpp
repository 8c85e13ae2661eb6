// The GIF decoder: stb_image, the first frame only.

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "render/picture_decoders.h"
#include "render/shrinking_rows.h"

namespace render {
namespace {

// Frees stb's pixel buffer whenever StbPixels is dropped, including on the early error return.
struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};
using StbPixels = std::unique_ptr<stbi_uc, StbFree>;

}  // namespace

core::Result<Image> DecodeGif(std::string_view bytes, const PictureHeader& header, int width,
                              int height) {
  int gotWidth = 0;
  int gotHeight = 0;
  int channels = 0;
  // Requesting 4 channels makes stb return RGBA whatever the file stores. The length is capped at
  // INT32_MAX because stb takes an int.
  StbPixels pixels(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)),
                            &gotWidth, &gotHeight, &channels, 4));
  // A decoded size that differs from the header's is refused along with a failed decode.
  if (!pixels || gotWidth != header.width || gotHeight != header.height)
    return core::Fail(std::string("cannot decode the picture: ") + stbi_failure_reason());
  // Rows go in top to bottom, each gotWidth × 4 bytes. The offset is computed in size_t so that
  // large sides cannot overflow int.
  ShrinkingRows rows(gotWidth, gotHeight, ShrinkFactor(gotWidth, gotHeight, width, height));
  for (int y = 0; y < gotHeight; ++y)
    rows.Add(pixels.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(gotWidth) * 4);
  return std::move(rows).Take();
}

}  // namespace render
