/*
 * Builds escape sequences as text: a cursor move put before a picture, and Kitty APC deletes ended
 * by ST.
 */
#include "render/terminal_graphics.h"

namespace render {
namespace {

constexpr std::string_view kStringEnd = "\x1b\\";

// CUP counts from 1.
std::string MoveTo(int column, int row) {
  // Cell (0, 4) becomes ESC [5;1H: the row comes first, and each count is one more.
  return "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace

std::string PictureAt(std::string_view picture, int column, int row) {
  return MoveTo(column, row) + std::string(picture);
}

std::string KittyErase() {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(kCoverImageId) + ",q=2" + std::string(kStringEnd);
}

std::string KittyEraseAll() {
  return "\x1b_Ga=d,d=A,q=2" + std::string(kStringEnd);
}

}  // namespace render
