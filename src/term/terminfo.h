#pragma once

// What the terminal named by TERM can do, read once from the terminfo database: the control
// strings the screen writes and the key sequences it reads. Plain data after loading; safe
// to read from any thread.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "term/event.h"

namespace term {

struct TermCaps {
  std::string name;
  std::string enterCa;  // alternate screen on (may be empty)
  std::string exitCa;   // alternate screen off
  std::string hideCursor;
  std::string showCursor;
  std::string clear;  // clears and homes the cursor
  std::string reset;  // all attributes and colours off
  std::string bold, dim, italic, blink, reverse, underline, strikeThrough;
  std::string keypadOn, keypadOff;
  std::string carriageReturn;  // "\r" on every sane terminal
  std::string cursorDown;      // one row down, same column (may be empty)
  std::string cursorBack;      // one column left (may be empty)

  // Cursor addressing. When the terminal uses the ANSI forms, the screen formats moves
  // itself; otherwise it expands the terminfo templates.
  std::string cursorAddress;  // cup template
  std::string cursorForward;  // cuf template (may be empty)
  bool ansiCursor = false;
  bool ansiForward = false;

  // Colours: how many palette entries setaf/setab reach, and their expanded strings.
  int colors = 0;
  std::vector<std::string> foreground;  // by palette index
  std::vector<std::string> background;
  // The terminal takes 24-bit colour (COLORTERM or terminfo says so).
  bool truecolor = false;

  // Key sequences the terminal documents, for the key decoder.
  std::vector<std::pair<std::string, KeyEvent>> keys;

  // The cup/cuf templates expanded (slow path for non-ANSI terminals).
  std::string ExpandCursorAddress(int x, int y) const;
  std::string ExpandCursorForward(int n) const;
};

// Loads the description of terminal type `term`. `colorTerm` is the COLORTERM variable.
// Fails with a readable message when the type is unknown, the database is missing or the
// terminal cannot address the cursor. Touches no terminal.
core::Result<TermCaps> LoadTermCaps(std::string_view term, std::string_view colorTerm);

}  // namespace term
