#pragma once

// Styled text: colour tags, widths and printing one line into the screen's cell grid.
//
// Text may carry colour tags ("[fg:bg:attributes]") that switch the style in mid-string,
// and escaped tags ("[red[]") that show a bracketed run literally. Everything here is a
// stateless function: each print call starts with no tag in effect, so a tag never carries
// over from one string to the next. The functions may be called from any thread; drawing
// into a screen is done by one thread at a time (the application's drawing pass).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "term/color.h"
#include "term/screen.h"
#include "term/style.h"
#include "widgets/clusters.h"
#include "widgets/tags.h"

namespace widgets {

// Alignment of text within its cells.
inline constexpr int AlignLeft = 0;
inline constexpr int AlignCenter = 1;
inline constexpr int AlignRight = 2;

// The texts of a colour tag's sub-matches, indexed as in colorPattern (0 is the whole tag,
// then colorForegroundPos, ...); a group that took no part is empty.
using TagSubstrings = std::array<std::string, 6>;

// A text taken apart into its markup and what it shows.
struct Decomposition {
  // The colour tags, "[]" excepted, with the byte ranges of their sub-matches.
  std::vector<TagMatch> colorIndices;
  // The sub-match texts of the same tags, in the same order.
  std::vector<TagSubstrings> colors;
  // The escaped tags.
  std::vector<TagMatch> escapeIndices;
  // The text with colour tags removed and escaped tags resolved.
  std::string stripped;
  // Cells that `stripped` takes.
  int width = 0;
};

Decomposition decomposeString(std::string_view text);

// Width in cells of `text` as printed: tags take no cell, escaped tags one cell less.
int TaggedStringWidth(std::string_view text);

// The text as plain data: colour tags removed (a "[]" stays), escaped tags resolved.
std::string stripTags(std::string_view text);

// Makes every bracketed run literal, so that printing the result shows `text` unchanged.
std::string Escape(std::string_view text);

// The tag state of a print call: the foreground, background and attribute strings of the
// tags met so far. Views into the strings passed to styleFromTag.
struct TagStyle {
  std::string_view fgColor;
  std::string_view bgColor;
  std::string_view attributes;
};

// Applies one tag's sub-matches to the tag state. An empty field keeps the old string;
// a value or "-" replaces it.
TagStyle styleFromTag(std::string_view fgColor, std::string_view bgColor,
                      std::string_view attributes, const TagSubstrings& tagSubstrings);

// The style of a character: `style` with the tag state laid over it. "-" or an empty
// string keeps the part of `style`; attribute letters replace the whole attribute set.
term::Style overlayStyle(term::Style style, std::string_view fgColor, std::string_view bgColor,
                         std::string_view attributes);

struct PrintResult {
  int bytes = 0;  // bytes of the printed part of the text, markup included
  int width = 0;  // cells drawn
};

struct StyledPrintResult {
  int bytes = 0;  // bytes of the text, markup included, up to the end of the last drawn one
  int width = 0;  // cells drawn
  int start = 0;  // tag-free byte position of the first drawn character
  int end = 0;    // tag-free byte position just past the last drawn character
};

// Prints one line of tagged text at (x, y) within `maxWidth` cells, aligned by `align`,
// after passing over `skipWidth` cells of it. Characters are drawn in `style` with the
// tags laid over it; with `maintainBackground` each cell keeps the background already on
// the screen unless a tag has set one. A character that does not fit ends the line. No
// room, empty text or a row off the screen draws nothing and returns zeros.
StyledPrintResult printWithStyle(term::Screen& screen, std::string_view text, int x, int y,
                                 int skipWidth, int maxWidth, int align, term::Style style,
                                 bool maintainBackground);

// printWithStyle without skipping, in foreground `color` on the background already there.
PrintResult Print(term::Screen& screen, std::string_view text, int x, int y, int maxWidth,
                  int align, term::Color color);

}  // namespace widgets
