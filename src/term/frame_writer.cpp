#include "term/frame_writer.h"

#include <charconv>

#include "core/utf8.h"

namespace term {
namespace {

void AppendNumber(std::string& out, int value) {
  char buffer[16];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// The attribute strings in a fixed order, so that output is the same from run to run.
struct AttributeCap {
  AttrMask flag;
  std::string TermCaps::*string;
};
constexpr AttributeCap kAttributeCaps[] = {
    {AttrMask::kBold, &TermCaps::bold},
    {AttrMask::kDim, &TermCaps::dim},
    {AttrMask::kItalic, &TermCaps::italic},
    {AttrMask::kUnderline, &TermCaps::underline},
    {AttrMask::kBlink, &TermCaps::blink},
    {AttrMask::kReverse, &TermCaps::reverse},
    {AttrMask::kStrikeThrough, &TermCaps::strikeThrough},
};

// Copies `in` to `out`, joining runs of SGR sequences ("ESC [ ... m") into one: terminfo
// gives each attribute and colour its own sequence, and on a typical style change this
// halves the bytes. Other sequences are copied as they are, in order.
void AppendMergedSgr(std::string_view in, std::string& out) {
  std::string parameters;  // of the SGR run not yet written
  bool pending = false;
  auto flush = [&] {
    if (!pending) return;
    out += "\x1b[";
    out += parameters;
    out.push_back('m');
    parameters.clear();
    pending = false;
  };
  std::size_t i = 0;
  while (i < in.size()) {
    if (in[i] == '\x1b' && i + 1 < in.size() && in[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < in.size() && ((in[j] >= '0' && in[j] <= '9') || in[j] == ';' || in[j] == ':')) {
        ++j;
      }
      if (j < in.size() && in[j] == 'm') {
        if (pending) parameters.push_back(';');
        const std::string_view own = in.substr(i + 2, j - i - 2);
        parameters += own.empty() ? "0" : own;
        pending = true;
        i = j + 1;
        continue;
      }
    }
    // Any other sequence (or byte) ends the run and is copied whole.
    std::size_t end = i + 1;
    if (in[i] == '\x1b' && end < in.size()) {
      const bool csi = in[end] == '[';
      if (csi) ++end;
      while (end < in.size() && in[end] >= 0x20 && in[end] <= (csi ? 0x3F : 0x2F)) ++end;
      if (end < in.size()) ++end;  // the final byte
    }
    flush();
    out.append(in.substr(i, end - i));
    i = end;
  }
  flush();
}

}  // namespace

FrameWriter::FrameWriter(TermCaps caps) : caps_(std::move(caps)) {}

void FrameWriter::Invalidate() {
  repaint_ = true;
  cursorShown_.reset();
}

std::string FrameWriter::CursorAddress(int x, int y) const {
  if (!caps_.ansiCursor) return caps_.ExpandCursorAddress(x, y);
  std::string s = "\x1b[";
  AppendNumber(s, y + 1);
  s.push_back(';');
  AppendNumber(s, x + 1);
  s.push_back('H');
  return s;
}

void FrameWriter::MoveTo(int x, int y, const CellBuffer& frame, std::string& out) {
  if (cursorY_ == y && cursorX_ == x) return;
  std::string best = CursorAddress(x, y);
  auto consider = [&best](std::string candidate) {
    if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
  };
  if (cursorY_ >= 0) {
    // A carriage return also ends a pending wrap, so these work from a row's last column.
    if (x == 0 && y == cursorY_) consider(caps_.carriageReturn);
    if (x == 0 && y == cursorY_ + 1 && caps_.cursorDown == "\n") {
      consider(caps_.carriageReturn + caps_.cursorDown);
    }
  }
  if (cursorY_ >= 0 && cursorX_ >= 0) {
    if (x == cursorX_ && y == cursorY_ + 1 && caps_.cursorDown == "\n") consider("\n");
    if (x == cursorX_ - 1 && y == cursorY_) consider(caps_.cursorBack);
    if (y == cursorY_ && x > cursorX_) {
      const int gap = x - cursorX_;
      if (!caps_.cursorForward.empty()) {
        if (caps_.ansiForward) {
          std::string forward = "\x1b[";
          AppendNumber(forward, gap);
          forward.push_back('C');
          consider(std::move(forward));
        } else {
          consider(caps_.ExpandCursorForward(gap));
        }
      }
      // Writing the unchanged cells again is often shorter than any move, as long as they
      // are plain single-width cells in the current pen.
      if (gap <= 4 && pen_) {
        std::string rewrite;
        bool plain = true;
        for (int i = cursorX_; i < x && plain; ++i) {
          const Cell& cell = frame.At(i, y);
          plain = cell.width == 1 && cell.combining.empty() && cell.style == *pen_ &&
                  !IsControl(cell.main) && CharWidth(cell.main) == 1 && shown_.At(i, y) == cell;
          if (plain) core::AppendUtf8(rewrite, cell.main);
        }
        if (plain) consider(std::move(rewrite));
      }
    }
  }
  out += best;
  cursorX_ = x;
  cursorY_ = y;
}

Color FrameWriter::Nearest(Color color) {
  if (!color.IsRgb()) return NearestPaletteColor(color, caps_.colors);
  const std::int32_t rgb = color.Hex();
  NearestEntry& entry = nearestCache_[static_cast<std::uint32_t>(rgb * 2654435761u) >> 24 & 0xFF];
  if (entry.rgb != rgb) {
    entry.rgb = rgb;
    entry.index = NearestPaletteColor(color, caps_.colors).Index();
  }
  return Color::Palette(entry.index);
}

void FrameWriter::AppendColor(Color color, bool foreground, std::string& out) {
  if (caps_.colors == 0 || color.IsDefault()) return;
  const bool fitsPalette = color.IsPalette() && color.Index() < caps_.colors;
  if (!fitsPalette && caps_.truecolor) {
    const auto [r, g, b] = color.RGB();
    out += foreground ? "\x1b[38;2;" : "\x1b[48;2;";
    AppendNumber(out, r);
    out.push_back(';');
    AppendNumber(out, g);
    out.push_back(';');
    AppendNumber(out, b);
    out.push_back('m');
    return;
  }
  const Color palette = fitsPalette ? color : Nearest(color);
  out += (foreground ? caps_.foreground : caps_.background)[palette.Index()];
}

void FrameWriter::SetPen(Style style, std::string& out) {
  if (pen_ && *pen_ == style) return;
  // Attributes can only be switched off all together, and so can colours on terminals
  // without a "default colour" string: start from a reset whenever something goes away.
  bool reset = !pen_;
  if (pen_) {
    const AttrMask removed = pen_->Attributes() & ~style.Attributes();
    reset = removed != AttrMask::kNone ||
            (style.Foreground().IsDefault() && !pen_->Foreground().IsDefault()) ||
            (style.Background().IsDefault() && !pen_->Background().IsDefault());
  }
  const Style from = reset ? Style() : *pen_;
  std::string& pen = penScratch_;
  pen.clear();
  if (reset) pen += caps_.reset;
  const AttrMask added = style.Attributes() & ~from.Attributes();
  for (const auto& [flag, string] : kAttributeCaps) {
    if (Has(added, flag)) pen += caps_.*string;
  }
  if (style.Foreground() != from.Foreground()) AppendColor(style.Foreground(), true, pen);
  if (style.Background() != from.Background()) AppendColor(style.Background(), false, pen);
  AppendMergedSgr(pen, out);
  pen_ = style;
}

void FrameWriter::AppendCell(const Cell& cell, bool wideFits, std::string& out) const {
  // Half a wide character cannot be shown; control codes would act on the terminal.
  if ((cell.width == 2 && !wideFits) || IsControl(cell.main)) {
    out.push_back(' ');
    return;
  }
  // A combining mark cannot start a cell: it is shown on a blank.
  if (CharWidth(cell.main) == 0) out.push_back(' ');
  core::AppendUtf8(out, cell.main);
  for (char32_t c : cell.combining) {
    if (!IsControl(c)) core::AppendUtf8(out, c);
  }
}

void FrameWriter::Write(const CellBuffer& frame, std::optional<std::pair<int, int>> cursor,
                        std::string& out) {
  const int width = frame.Width();
  const int height = frame.Height();
  if (shown_.Width() != width || shown_.Height() != height) {
    shown_.Resize(width, height);
    repaint_ = true;
  }
  if (repaint_) {
    // Reset first: many terminals clear with the current background colour.
    out += caps_.reset;
    pen_ = Style();
    shown_.Fill(U' ', Style());
    if (caps_.clear.empty()) {
      // Without a way to clear, every cell is written: mark them all as unknown.
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) shown_.At(x, y).width = 0;
      }
      cursorY_ = -1;
    } else {
      out += caps_.clear;
      cursorX_ = 0;
      cursorY_ = 0;
    }
    repaint_ = false;
  }

  for (int y = 0; y < height; ++y) {
    bool covered = false;  // the cell is the right half of the wide character before it
    for (int x = 0; x < width; ++x) {
      Cell& shown = shown_.At(x, y);
      if (covered) {
        covered = false;
        shown.width = 0;
        continue;
      }
      const Cell& cell = frame.At(x, y);
      const bool wide = cell.width == 2 && x + 1 < width;
      if (shown == cell && (!wide || shown_.At(x + 1, y).width == 0)) {
        covered = wide;
        continue;
      }
      MoveTo(x, y, frame, out);
      SetPen(cell.style, out);
      AppendCell(cell, wide, out);
      shown = cell;
      covered = wide;
      cursorX_ += wide ? 2 : 1;
      if (cursorX_ >= width) cursorX_ = -1;
    }
  }

  const bool showCursor = cursor && cursor->first >= 0 && cursor->second >= 0 &&
                          cursor->first < width && cursor->second < height;
  if (showCursor) {
    MoveTo(cursor->first, cursor->second, frame, out);
    if (cursorShown_ != true) out += caps_.showCursor;
    cursorShown_ = true;
  } else {
    if (cursorShown_ != false) out += caps_.hideCursor;
    cursorShown_ = false;
  }
}

}  // namespace term
