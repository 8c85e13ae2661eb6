#pragma once

// Process-wide: what a dying process does to give the terminal back, and the wake-up a
// size change sends to the polling thread. The terminal has one owner at a time, so this
// is one set of globals; the signal handlers only read what Arm wrote before installing
// them, and only async-signal-safe calls are made from them.

#include <termios.h>

#include <string_view>

namespace term::guard {

// Remembers how to restore the terminal on `fd` (the bytes to write, then `modes`) and
// installs the handlers: every signal whose default action ends the process restores and
// re-raises (the process still ends as it would have), SIGWINCH sets the resize flag
// and writes a byte to `wakeFd`. Fails (false) when the guard is already armed, or when
// `restore` does not fit the fixed buffer a signal handler can use.
bool Arm(int fd, const termios& modes, std::string_view restore, int wakeFd);

// Restores the terminal (unless a signal handler already did, or `restore` is false because
// the terminal was never changed) and puts the previous handlers back. Does nothing when
// not armed.
void Disarm(bool restore = true);

// True once since the last call when the terminal reported a size change.
bool TakeResize();

// xterm's mouse reporting: presses, releases and the wheel (mode 1000, no motion), in the
// SGR form (mode 1006), which has no limit on the column and cannot be mistaken for keys.
inline constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1000l";

// Tells the guard that mouse reporting is on (so that every restore, a signal's included,
// switches it off first) or off again. Call with true before writing kMouseOn, so that no
// moment exists in which reporting is on and a dying process would leave it so.
void SetMouseReporting(bool on);

// Bytes that take the terminal's own pictures off the screen, written by every restore (a
// signal's included) before the alternate screen is left: pictures the terminal keeps would
// otherwise stay over whatever comes next. Call before the first picture is written; the
// first call counts (the bytes never change while the terminal is the same), and bytes
// longer than the guard's buffer are refused (false).
bool SetGraphicsErase(std::string_view bytes);

}  // namespace term::guard
