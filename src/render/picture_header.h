#pragma once

// What a picture's first bytes tell before anything is decoded: its format, told by its magic
// bytes (a cover is a JPEG, a PNG or a GIF; anything else from Last.fm or the server is not
// taken), and its size, read from its header, so that a picture that would take more memory
// than a cover should is refused unread.
//
// Pure functions; any thread.

#include <cstdint>
#include <string_view>

#include "core/error.h"

namespace render {

enum class PictureFormat { kJpeg, kPng, kGif };

struct PictureHeader {
  PictureFormat format = PictureFormat::kJpeg;
  int width = 0;
  int height = 0;
};

// The most pixels a cover may have: a 6000 x 6000 scan is far beyond any real cover, while a
// picture of 16384 x 16384 pixels (a few KB of PNG) would take a gigabyte once decoded.
inline constexpr std::int64_t kMaxPixels = 40'000'000;
// A GIF decodes at its full size, frames and all, and an interlaced PNG needs all its rows at
// once: pictures decoded whole get a smaller share.
inline constexpr std::int64_t kMaxWholePixels = 4'000'000;

// The format and size of the picture in `bytes`; an error ("not a picture: ...") for any other
// format, a header that cannot be read, or a picture of more pixels than its format may have.
core::Result<PictureHeader> ReadPictureHeader(std::string_view bytes);

}  // namespace render
