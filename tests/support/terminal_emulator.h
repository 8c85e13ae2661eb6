#pragma once

// An emulated terminal (libvterm) that test code feeds with a program's output and then
// reads back as the user would see it: text rows, and each cell's colours and attributes.
// Owns its VTerm. Not thread-safe: one test thread uses it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "term/color.h"

struct VTerm;

namespace testsupport {

// One emulated cell. Colours are term colours: default, palette index or RGB, as the
// program asked for them. Dim is missing because the emulator does not keep it.
struct EmulatedCell {
  std::string text;  // UTF-8, combining characters included; "" for the right half of a wide one
  int width = 1;
  term::Color foreground;
  term::Color background;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool strikeThrough = false;
};

class TerminalEmulator {
 public:
  TerminalEmulator(int cols, int rows);
  ~TerminalEmulator();
  TerminalEmulator(const TerminalEmulator&) = delete;
  TerminalEmulator& operator=(const TerminalEmulator&) = delete;

  // Runs `bytes` through the emulator as if the program had written them.
  void Feed(std::string_view bytes);
  void Resize(int cols, int rows);
  // Where the emulator's answers to queries go (a pty harness sends them to the program).
  void SetReplySink(std::function<void(std::string_view)> sink);

  int Cols() const { return cols_; }
  int Rows() const { return rows_; }

  // Row `y` as text, one character per cell (wide characters once), trailing blanks kept.
  std::string Row(int y) const;
  // All rows, trailing blanks trimmed, joined with '\n'.
  std::string Text() const;
  EmulatedCell Cell(int x, int y) const;

  std::pair<int, int> Cursor() const;  // column, row
  bool CursorVisible() const { return cursorVisible_; }
  bool AltScreen() const { return altScreen_; }
  // Whether the program has asked for mouse reports (any of the button or motion modes).
  bool MouseReporting() const { return mouseReporting_; }

 private:
  struct Deleter {
    void operator()(VTerm* vt) const;
  };
  std::unique_ptr<VTerm, Deleter> vt_;
  int cols_;
  int rows_;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  bool mouseReporting_ = false;
  std::function<void(std::string_view)> replySink_;

  friend struct EmulatorCallbacks;
};

}  // namespace testsupport
