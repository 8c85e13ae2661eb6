/*
 * Wraps a libvterm terminal: Feed pushes bytes in, libvterm updates its screen, and Cell, Row,
 * Text and Cursor read it back. EmulatorCallbacks, a friend, reaches into the object from
 * libvterm's callbacks. Property changes update the cursor, alternate-screen and mouse flags, and
 * libvterm's own output goes to the reply sink. The object passes itself as the callbacks' user
 * pointer, and it can be neither copied nor moved, so that pointer stays valid.
 */
#include "support/terminal_emulator.h"

#include <vterm.h>

#include "core/utf8.h"

namespace testsupport {

struct EmulatorCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<TerminalEmulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = value->boolean != 0;
    // Any mode other than none counts, whether clicks, drags or all motion.
    if (prop == VTERM_PROP_MOUSE) self->mouseReporting_ = value->number != VTERM_PROP_MOUSE_NONE;
    return 1;
  }
  static void Output(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<TerminalEmulator*>(user);
    // Without a sink these answers are dropped.
    if (self->replySink_) self->replySink_(std::string_view(bytes, length));
  }
};

namespace {

// Only the settermprop slot is set: other screen changes are read on demand through the screen
// instead of being reported.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, EmulatorCallbacks::SetTermProp, nullptr, nullptr, nullptr, nullptr,
};

term::Color ToColor(const VTermColor& color, bool foreground) {
  // libvterm flags default foreground and default background separately, so the flag checked
  // depends on which one this colour is. Either becomes term::Color().
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
    return term::Color();
  }
  if (VTERM_COLOR_IS_INDEXED(&color)) return term::Color::Palette(color.indexed.idx);
  return term::Color::Rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

}  // namespace

void TerminalEmulator::Deleter::operator()(VTerm* vt) const {
  vterm_free(vt);
}

TerminalEmulator::TerminalEmulator(int cols, int rows)
    : vt_(vterm_new(rows, cols)), cols_(cols), rows_(rows) {
  vterm_set_utf8(vt_.get(), 1);
  vterm_output_set_callback(vt_.get(), EmulatorCallbacks::Output, this);
  VTermScreen* screen = vterm_obtain_screen(vt_.get());
  vterm_screen_set_callbacks(screen, &kScreenCallbacks, this);
  // With the alternate screen enabled, a program that switches buffers gets a separate screen,
  // which altScreen_ then reports.
  vterm_screen_enable_altscreen(screen, 1);
  // A hard reset puts the screen in its initial state, so the first reads find it blank.
  vterm_screen_reset(screen, 1);
}

TerminalEmulator::~TerminalEmulator() = default;

void TerminalEmulator::Feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_.get(), bytes.data(), bytes.size());
}

void TerminalEmulator::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(vt_.get(), rows, cols);
}

void TerminalEmulator::SetReplySink(std::function<void(std::string_view)> sink) {
  replySink_ = std::move(sink);
}

EmulatedCell TerminalEmulator::Cell(int x, int y) const {
  EmulatedCell out;
  VTermScreenCell cell{};
  // A position off the screen yields a default EmulatedCell: empty text, width 1.
  if (!vterm_screen_get_cell(vterm_obtain_screen(vt_.get()), VTermPos{y, x}, &cell)) return out;
  // The right half of a wide character holds the marker -1 and no text; an empty cell
  // reads as a blank.
  if (cell.chars[0] != static_cast<uint32_t>(-1)) {
    // The base character comes first, then combining characters, up to the first empty slot.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      core::AppendUtf8(out.text, cell.chars[i]);
    }
    if (out.text.empty()) out.text.push_back(' ');
  }
  out.width = cell.width;
  out.foreground = ToColor(cell.fg, true);
  out.background = ToColor(cell.bg, false);
  out.bold = cell.attrs.bold != 0;
  out.italic = cell.attrs.italic != 0;
  out.underline = cell.attrs.underline != 0;
  out.blink = cell.attrs.blink != 0;
  out.reverse = cell.attrs.reverse != 0;
  out.strikeThrough = cell.attrs.strike != 0;
  return out;
}

std::string TerminalEmulator::Row(int y) const {
  std::string row;
  for (int x = 0; x < cols_; ++x) {
    const EmulatedCell cell = Cell(x, y);
    row += cell.text;
    // A wide character at column 0 covers columns 0 and 1, so the loop goes on at column 2.
    if (cell.width == 2) ++x;
  }
  return row;
}

std::string TerminalEmulator::Text() const {
  std::string text;
  for (int y = 0; y < rows_; ++y) {
    std::string row = Row(y);
    // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
    // is erased.
    row.erase(row.find_last_not_of(' ') + 1);
    if (y > 0) text.push_back('\n');
    text += row;
  }
  return text;
}

std::pair<int, int> TerminalEmulator::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
  // libvterm gives row then column; this returns column then row.
  return {pos.col, pos.row};
}

}  // namespace testsupport
