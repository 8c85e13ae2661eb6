#pragma once

// The events a screen reports: keys, mouse buttons and wheel, size changes and terminal
// errors, and the terminal's answers to its questions. Plain values, safe to pass between threads.

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

namespace term {

// Key codes. Control keys keep their ASCII value, so that a key's code and its character
// agree (Enter 13, Tab 9, Escape 27, Ctrl-A 1); printable characters are kRune with the
// character in KeyEvent::ch; the named keys without a character come after kRune.
enum class Key : std::int16_t {
  kCtrlSpace = 0,
  kCtrlA = 1,
  kCtrlB,
  kCtrlC,
  kCtrlD,
  kCtrlE,
  kCtrlF,
  kCtrlG,
  kCtrlH,
  kCtrlI,
  kCtrlJ,
  kCtrlK,
  kCtrlL,
  kCtrlM,
  kCtrlN,
  kCtrlO,
  kCtrlP,
  kCtrlQ,
  kCtrlR,
  kCtrlS,
  kCtrlT,
  kCtrlU,
  kCtrlV,
  kCtrlW,
  kCtrlX,
  kCtrlY,
  kCtrlZ,
  kEscape = 27,
  kCtrlBackslash = 28,
  kCtrlRightSquare = 29,
  kCtrlCaret = 30,
  kCtrlUnderscore = 31,
  kBackspace2 = 127,  // what most terminals send for the Backspace key
  kBackspace = 8,     // the same key on terminals that send Ctrl-H
  kTab = 9,
  kEnter = 13,

  kRune = 256,
  kUp,
  kDown,
  kRight,
  kLeft,
  kCenter,  // keypad 5 without Num Lock
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kBacktab,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

// Modifier keys held with a key, as xterm-compatible terminals report them.
enum class ModMask : std::uint8_t {
  kNone = 0,
  kShift = 1 << 0,
  kAlt = 1 << 1,
  kCtrl = 1 << 2,
  kMeta = 1 << 3,
};

constexpr ModMask operator|(ModMask a, ModMask b) {
  return static_cast<ModMask>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr ModMask operator&(ModMask a, ModMask b) {
  return static_cast<ModMask>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr ModMask& operator|=(ModMask& a, ModMask b) {
  return a = a | b;
}
constexpr bool Has(ModMask set, ModMask flags) {
  return (set & flags) == flags;
}

// One key press. `ch` is the typed character: the code point for kRune, the ASCII control
// code for control keys (13 for Enter, 27 for Escape), 0 for keys without a character
// (arrows, F-keys, ...).
struct KeyEvent {
  Key key = Key::kRune;
  char32_t ch = 0;
  ModMask mods = ModMask::kNone;

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// The mouse button a report is about. The wheel's notches come as presses of their own
// buttons, without a release.
enum class MouseButton : std::uint8_t {
  kNone,  // the pointer moved with no button held
  kLeft,
  kMiddle,
  kRight,
  kWheelUp,
  kWheelDown,
  kWheelLeft,
  kWheelRight,
};

// One mouse report: a button pressed or released (or the pointer moved) at a cell, counted
// from the terminal's top-left cell (0, 0). `when` is when the report was read, so that
// double clicks are told apart by the events themselves and not by when they are handled.
struct MouseEvent {
  int x = 0;
  int y = 0;
  MouseButton button = MouseButton::kNone;
  bool released = false;
  bool motion = false;
  ModMask mods = ModMask::kNone;
  std::chrono::steady_clock::time_point when{};

  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// The terminal's new size in cells.
struct ResizeEvent {
  int width = 0;
  int height = 0;

  friend bool operator==(const ResizeEvent&, const ResizeEvent&) = default;
};

// The terminal can no longer be read or written (closed, hung up).
struct ErrorEvent {
  std::string message;

  friend bool operator==(const ErrorEvent&, const ErrorEvent&) = default;
};

// An answer of the terminal to a question the screen asked, never something the user typed:
// the graphics protocol's reply "ESC _ G text ESC \", the primary device attributes
// "CSI ? text c", or the cell size in pixels "CSI 6 ; height ; width t" (text "6;h;w").
struct ReplyEvent {
  enum class Kind : std::uint8_t { kGraphics, kAttributes, kCellSize };
  Kind kind = Kind::kAttributes;
  std::string text;

  friend bool operator==(const ReplyEvent&, const ReplyEvent&) = default;
};

using Event = std::variant<KeyEvent, MouseEvent, ResizeEvent, ErrorEvent, ReplyEvent>;

// Readable name of a key event ("Ctrl+Up", "Rune[a]", "Alt+Rune[x]", "Enter"), for
// diagnostics and tests.
std::string KeyName(const KeyEvent& event);

}  // namespace term
