#pragma once

// The cover encoded by libchafa for the terminal: as a kitty, sixel or iTerm2 sequence that
// fills a box of cells (chafa quantizes and dithers the sixel palette), or as Unicode block
// symbols with their colours, cells for the screen's own frame. Where the picture goes is
// not chafa's business: the sequences are meant to be written with the cursor at the box's
// first cell, and the cells are painted by the image box.
//
// Pure functions; any thread.

#include <string>

#include "render/image.h"
#include "term/graphics.h"

namespace render {

// A box of `columns` × `rows` cells of `cellWidth` × `cellHeight` pixels.
struct CellBox {
  int columns = 0;
  int rows = 0;
  int cellWidth = 0;
  int cellHeight = 0;
};

enum class PictureSequence { kKitty, kSixel, kIterm };

// `image` stretched over `box`, as the sequence of `kind`; empty for an empty box or picture.
std::string ChafaSequence(const Image& image, PictureSequence kind, const CellBox& box);

// The colours symbols may take: none (the box stays empty), the 240 fixed colours of the
// 256-colour palette, or 24-bit.
enum class SymbolColours { kNone, kIndexed, kTrue };

// What a terminal shows that takes 24-bit colour (`truecolor`: COLORTERM says "truecolor" or
// "24bit", or terminfo says so) and has `colors` palette colours: 24-bit, else the palette
// where it has 256, else none.
SymbolColours SymbolColoursFor(bool truecolor, int colors);

// `image` stretched over `columns` × `rows` cells of block symbols.
term::CellPicture ChafaSymbols(const Image& image, int columns, int rows, SymbolColours colours);

}  // namespace render
