#pragma once

// The diff output: keeps a copy of what the terminal shows and turns the next frame into
// the control bytes that change only the cells that differ, with the cheapest cursor moves
// and pen changes it finds. Owns its copy of the terminal's cells and what it knows of the
// terminal's cursor and pen; used by the drawing thread only. Knows nothing of the
// descriptor the bytes go to, so it is tested by feeding them to an emulator.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "term/cell_buffer.h"
#include "term/style.h"
#include "term/terminfo.h"

namespace term {

class FrameWriter {
 public:
  // Starts from an unknown terminal: the first Write clears it and paints everything. The
  // cursor is taken to be hidden (the screen hides it when it takes the terminal over).
  explicit FrameWriter(TermCaps caps);

  // Appends to `out` what brings the terminal from the last frame to `frame`, then places
  // the cursor at `cursor` (shown) or hides it. An unchanged frame appends nothing. A frame
  // of a different size clears and repaints.
  void Write(const CellBuffer& frame, std::optional<std::pair<int, int>> cursor, std::string& out);

  // Forgets what the terminal shows, so that the next Write repaints it all.
  void Invalidate();
  // Whether the next Write of `frame` clears the terminal and repaints it all.
  bool WillRepaint(const CellBuffer& frame) const {
    return repaint_ || shown_.Width() != frame.Width() || shown_.Height() != frame.Height();
  }

 private:
  void MoveTo(int x, int y, const CellBuffer& frame, std::string& out);
  void SetPen(Style style, std::string& out);
  void AppendColor(Color color, bool foreground, std::string& out);
  void AppendCell(const Cell& cell, bool wideFits, std::string& out) const;
  std::string CursorAddress(int x, int y) const;
  Color Nearest(Color color);

  TermCaps caps_;
  // What the terminal shows. Width 0 marks a cell that must not be taken as drawn: the right
  // half of a wide character, or a cell whose content is unknown.
  CellBuffer shown_;
  bool repaint_ = true;
  // Where our output left the cursor: row -1 is unknown; column -1 on a known row means
  // past the last column, waiting to wrap.
  int cursorX_ = -1;
  int cursorY_ = -1;
  std::optional<Style> pen_;  // the terminal's current attributes, unknown when empty
  std::optional<bool> cursorShown_ = false;
  std::string penScratch_;  // the pen change being put together, kept to reuse its memory

  // Nearest palette entries of recent RGB colours, so that a frame full of RGB cells on a
  // palette terminal does not search the palette for each of them.
  struct NearestEntry {
    std::int32_t rgb = -1;
    std::uint8_t index = 0;
  };
  std::array<NearestEntry, 256> nearestCache_{};
};

}  // namespace term
