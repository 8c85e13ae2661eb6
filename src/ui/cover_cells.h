#pragma once

// The cover drawn with characters: the cells the renderer handed to term::Graphics(),
// painted into the image box by its draw, so that they travel in the frame like any other
// cell. Drawing thread.

#include "term/screen.h"

namespace ui {

// Paints the cover's cells from (x, y), cut to `width` × `height` cells; nothing when the
// renderer shows no such picture.
void PaintCoverCells(term::Screen& screen, int x, int y, int width, int height);

}  // namespace ui
