#pragma once

// The terminal window's size in cells and pixels, as the kernel reports it for standard
// input. Callable from any thread.

#include <cstdint>
#include <functional>
#include <utility>

#include "core/error.h"

namespace utils {

struct winsize {
  std::uint16_t Row = 0;
  std::uint16_t Col = 0;
  std::uint16_t Xpixel = 0;
  std::uint16_t Ypixel = 0;
};

// The window size of the terminal on `fd`; an error with the system's text when `fd` is
// not a terminal.
core::Result<winsize> QueryWindowSize(int fd);

// The window size of standard input. When the request fails the program cannot place
// anything on screen: the terminal is restored (see SetTerminalRestorer), the system's
// error text is written to standard error and the process exits with status 1.
winsize GetWidth();

// Cell width and height in pixels (Xpixel / Col, Ypixel / Row); 0 for a dimension the
// terminal reports as 0 cells.
std::pair<float, float> GetFontWidth();

// Installs what GetWidth runs before it stops the program (the screen layer registers its
// restore here once it has taken the terminal over).
void SetTerminalRestorer(std::function<void()> restore);

}  // namespace utils
