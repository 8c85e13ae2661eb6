#pragma once

// The cell grid everything is drawn into, and the source of key, mouse and resize events. Two
// implementations: TerminalScreen (the real terminal) and MemoryScreen (no terminal, for
// tests).
//
// Threads: drawing (Size, SetContent, GetContent, Clear, Fill, cursor, Show, Sync) is done
// by one thread at a time; PollEvent runs on its own polling thread; Fini may be called
// from any thread, also while PollEvent waits, which then returns nothing.

#include <optional>
#include <span>
#include <string>

#include "core/error.h"
#include "term/event.h"
#include "term/style.h"

namespace term {

// What a cell holds. `width` is the number of columns the main character takes (1, or 2
// for East Asian wide characters); a cell outside the screen reads as a space of width 1
// in the default style.
struct CellContent {
  char32_t main = U' ';
  std::u32string combining;
  Style style;
  int width = 1;

  friend bool operator==(const CellContent&, const CellContent&) = default;
};

struct ScreenSize {
  int width = 0;
  int height = 0;

  friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

class Screen {
 public:
  virtual ~Screen() = default;

  // Takes the terminal over. An error explains what is missing and leaves the terminal as
  // it was.
  virtual core::Result<void> Init() = 0;
  // Gives the terminal back as it was found. Safe to call twice and from any thread.
  virtual void Fini() = 0;

  virtual ScreenSize Size() = 0;

  // Cells outside the screen are ignored. A wide character covers the cell to its right.
  virtual void SetContent(int x, int y, char32_t mainc, std::span<const char32_t> combining,
                          Style style) = 0;
  virtual CellContent GetContent(int x, int y) = 0;

  // Every cell becomes a space in the default style.
  virtual void Clear() = 0;
  // Every cell becomes `c` in `style`.
  virtual void Fill(char32_t c, Style style) = 0;

  // Where the cursor is shown after the next Show; off-screen positions hide it.
  virtual void ShowCursor(int x, int y) = 0;
  virtual void HideCursor() = 0;

  // Brings the terminal up to date with the cells, writing only what changed.
  virtual void Show() = 0;
  // Repaints every cell, for when the terminal's contents can no longer be trusted.
  virtual void Sync() = 0;

  // Asks the terminal to report mouse presses, releases and the wheel (not motion) as
  // MouseEvents, until Fini gives the terminal back. Call after Init.
  virtual void EnableMouse() = 0;

  // Blocks for the next event; nothing once the screen has been finalised.
  virtual std::optional<Event> PollEvent() = 0;
};

// Columns a character takes on the terminal: 2 for East Asian wide and fullwidth
// characters, 0 for control, combining and other zero-width characters, 1 otherwise.
int CharWidth(char32_t c);

}  // namespace term
