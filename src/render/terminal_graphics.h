#pragma once

// Pictures drawn by the terminal itself, as escape sequences ready to be written: the
// graphics protocol that sends the pixels base64-encoded in APC sequences ("ESC _ G"), and
// sixel, the older six-pixel bands in a DCS (term::TmuxPassthrough lets them through tmux).
//
// Pure functions; any thread. The sequences place the picture at a cell; they do not save
// or restore the cursor (the screen does that around them).

#include <string>
#include <string_view>

#include "render/image.h"

namespace render {

// The id every cover is sent under, so that a new one replaces the last in the terminal.
inline constexpr int kCoverImageId = 7;
// Base64 bytes in one APC chunk: terminals take no more at once.
inline constexpr std::size_t kKittyChunk = 4096;
// The most colours a sixel picture defines.
inline constexpr int kSixelColours = 252;

// The cursor moved to cell (`column`, `row`), counted from 0, then `image` transmitted and
// shown there under kCoverImageId without moving the cursor. 24-bit pixels when the picture
// is opaque, else 32-bit.
std::string KittyPicture(const Image& image, int column, int row);
// Deletes the cover (its placements and its data).
std::string KittyErase();
// Deletes every picture placed on the screen, and its data: what is written on the way out.
std::string KittyEraseAll();

// The cursor moved to cell (`column`, `row`), then `image` as sixel bands with a palette of
// at most kSixelColours. Mostly transparent pixels are left unpainted.
std::string SixelPicture(const Image& image, int column, int row);

// The payload's base64 (standard alphabet, padded).
std::string Base64(std::string_view bytes);

}  // namespace render
