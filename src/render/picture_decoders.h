#pragma once

// The decoders behind DecodeImage, one per format. Each takes a picture whose header has been
// read (picture_header.h) and gives it at least `width` × `height` pixels large but no larger
// than it needs to be: JPEG is scaled while it is decoded (in steps of an eighth), PNG shrunk
// row by row as it is read, GIF shrunk after decoding (its size is held small by its budget).
// The JPEG and PNG decoders give up between rows once `stop` is stopped.
//
// Pure functions; any thread.

#include <stop_token>
#include <string_view>

#include "core/error.h"
#include "render/image.h"
#include "render/picture_header.h"

namespace render {

core::Result<Image> DecodeJpeg(std::string_view bytes, int width, int height,
                               const std::stop_token& stop);
core::Result<Image> DecodePng(std::string_view bytes, const PictureHeader& header, int width,
                              int height, const std::stop_token& stop);
core::Result<Image> DecodeGif(std::string_view bytes, const PictureHeader& header, int width,
                              int height);

}  // namespace render
