#pragma once

// Pictures drawn by the terminal itself, as escape sequences ready to be written: where the
// picture goes (libchafa encodes it, chafa_picture.h) and how the cover is deleted again
// from a terminal that keeps pictures apart from its cells (the APC graphics protocol);
// term::TmuxPassthrough lets them through tmux.
//
// Pure functions; any thread. The sequences place the picture at a cell; they do not save
// or restore the cursor (the screen does that around them).

#include <string>
#include <string_view>

namespace render {

// The id every cover is sent under, so that a new one replaces the last in the terminal.
inline constexpr int kCoverImageId = 7;

// The cursor moved to cell (`column`, `row`), counted from 0, then `picture` (the picture's
// sequence, which draws from the cursor).
std::string PictureAt(std::string_view picture, int column, int row);
// Deletes the cover (its placements and its data).
std::string KittyErase();
// Deletes every picture placed on the screen, and its data: what is written on the way out.
std::string KittyEraseAll();

}  // namespace render
