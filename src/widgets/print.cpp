// printWithStyle and Print: one line of tagged text into the cell grid.

#include <string>
#include <vector>

#include "widgets/util.h"

namespace widgets {
namespace {

// A piece of markup placed in the tag-free text: a colour tag, or the "[" an escaped tag
// drops. `strippedPos` is the tag-free position it stands before.
struct Markup {
  int strippedPos = 0;
  int length = 0;                      // bytes it takes in the tagged text
  const TagSubstrings* tag = nullptr;  // null for a dropped escape bracket
};

std::vector<Markup> PlaceMarkup(const Decomposition& d) {
  std::vector<Markup> placed;
  placed.reserve(d.colorIndices.size() + d.escapeIndices.size());
  int offset = 0;  // markup bytes before the current piece
  std::size_t c = 0;
  std::size_t e = 0;
  while (c < d.colorIndices.size() || e < d.escapeIndices.size()) {
    if (e == d.escapeIndices.size() ||
        (c < d.colorIndices.size() && d.colorIndices[c].Begin() < d.escapeIndices[e].Begin())) {
      const TagMatch& m = d.colorIndices[c];
      const int length = static_cast<int>(m.Size());
      placed.push_back({static_cast<int>(m.Begin()) - offset, length, &d.colors[c]});
      offset += length;
      ++c;
    } else {
      // The dropped "[" sits just before the closing bracket.
      const int dropped = static_cast<int>(d.escapeIndices[e].End()) - 2;
      placed.push_back({dropped - offset, 1, nullptr});
      offset += 1;
      ++e;
    }
  }
  return placed;
}

// The tag state with the markup in [from, to) applied, and the markup bytes it adds.
struct Advance {
  TagStyle state;
  int bytes = 0;
};

Advance ApplyMarkup(const std::vector<Markup>& markup, std::size_t from, std::size_t to,
                    TagStyle state) {
  Advance a{state, 0};
  for (std::size_t k = from; k < to; ++k) {
    if (markup[k].tag != nullptr) {
      a.state = styleFromTag(a.state.fgColor, a.state.bgColor, a.state.attributes, *markup[k].tag);
    }
    a.bytes += markup[k].length;
  }
  return a;
}

// How a print draws, beyond where and how wide.
struct Pen {
  term::Style base;
  bool maintainBackground = false;
  // The base background was set by a tag before a cut; the screen's must not replace it.
  bool baseBackgroundFromTag = false;
};

bool SetsColor(std::string_view field) {
  return !field.empty() && field != "-";
}

StyledPrintResult PrintLeft(term::Screen& screen, const Decomposition& d, int x, int y,
                            int skipWidth, int maxWidth, const Pen& pen) {
  const std::vector<Markup> markup = PlaceMarkup(d);
  const int screenWidth = screen.Size().width;
  std::size_t nextMarkup = 0;
  TagStyle state;
  // The base style with the tag state laid over it, recomputed only when a tag is met:
  // colour names are looked up once per tag, not once per cell.
  term::Style tagged = pen.base;
  int tagOffset = 0;
  int drawnBytes = 0;
  int drawn = 0;
  StyledPrintResult result;

  ClusterWalker walker(d.stripped);
  while (walker.Next()) {
    const Cluster& c = walker.Get();
    // Markup before the cluster, and any that sits inside it (a cluster may join across a
    // tag), takes effect for it.
    std::size_t until = nextMarkup;
    while (until < markup.size() && markup[until].strippedPos < c.textPos + c.textWidth) {
      ++until;
    }
    const Advance a = ApplyMarkup(markup, nextMarkup, until, state);
    const term::Style nextTagged =
        until == nextMarkup
            ? tagged
            : overlayStyle(pen.base, a.state.fgColor, a.state.bgColor, a.state.attributes);

    if (skipWidth > 0) {
      skipWidth -= c.screenWidth;
      result.start = result.end = c.textPos + c.textWidth;
    } else {
      // A cluster that does not fit ends the line; the markup before it is not counted.
      if (maxWidth < drawn + c.screenWidth || x + drawn >= screenWidth) break;
      result.end = c.textPos + c.textWidth;
      term::Style style = nextTagged;
      if (pen.maintainBackground && !pen.baseBackgroundFromTag && !SetsColor(a.state.bgColor)) {
        style = style.WithBackground(screen.GetContent(x + drawn, y).style.Background());
      }
      if (c.screenWidth > 0) {
        // The trailing cells of a wide cluster hold spaces of the same style.
        for (int i = c.screenWidth - 1; i >= 1; --i) {
          screen.SetContent(x + drawn + i, y, U' ', {}, style);
        }
        screen.SetContent(x + drawn, y, c.main, c.comb, style);
      }
      drawnBytes += c.textWidth;
      drawn += c.screenWidth;
    }
    state = a.state;
    tagged = nextTagged;
    tagOffset += a.bytes;
    nextMarkup = until;
  }
  result.bytes = drawnBytes + tagOffset;
  result.width = drawn;
  return result;
}

// Prints the tagged text from the character at tag-free position `cut` on, left-aligned at
// `x`. The tags before the cut are consumed into the base style, so a later "-" returns to
// that style; an escaped tag the cut falls into keeps printing literally.
StyledPrintResult PrintFromCut(term::Screen& screen, std::string_view text, const Decomposition& d,
                               int cut, int x, int y, int maxWidth, const Pen& pen) {
  const std::vector<Markup> markup = PlaceMarkup(d);
  std::size_t consumed = 0;
  while (consumed < markup.size() && markup[consumed].strippedPos <= cut) ++consumed;
  const Advance a = ApplyMarkup(markup, 0, consumed, TagStyle{});
  const std::size_t restBegin = static_cast<std::size_t>(cut + a.bytes);

  std::string rest(text.substr(restBegin));
  for (const TagMatch& esc : d.escapeIndices) {
    // Cutting at the opening bracket keeps the escaped tag whole; cutting after its
    // dropped "[" leaves nothing to remove.
    if (esc.Begin() < restBegin && restBegin < esc.End() - 2) {
      rest.erase(esc.End() - 2 - restBegin, 1);
      break;
    }
  }

  Pen restPen = pen;
  restPen.base = overlayStyle(pen.base, a.state.fgColor, a.state.bgColor, a.state.attributes);
  restPen.baseBackgroundFromTag = pen.baseBackgroundFromTag || SetsColor(a.state.bgColor);

  StyledPrintResult r;
  if (!rest.empty()) r = PrintLeft(screen, decomposeString(rest), x, y, 0, maxWidth, restPen);
  r.start += static_cast<int>(restBegin);
  r.end += static_cast<int>(restBegin);
  return r;
}

StyledPrintResult PrintAligned(term::Screen& screen, std::string_view text, const Decomposition& d,
                               int x, int y, int skipWidth, int maxWidth, int align,
                               const Pen& pen) {
  if (align == AlignRight) {
    if (d.width - skipWidth <= maxWidth) {
      return PrintLeft(screen, d, x + maxWidth - (d.width - skipWidth), y, skipWidth, maxWidth,
                       pen);
    }
    // Keep the widest tail that fits; the skip plays no part once the text overflows.
    ClusterWalker walker(d.stripped);
    while (walker.Next()) {
      const Cluster& c = walker.Get();
      if (d.width - c.screenPos <= maxWidth) {
        return PrintFromCut(screen, text, d, c.textPos, x, y, maxWidth, pen);
      }
    }
    return {};  // even the last character alone is wider than the room
  }

  if (align == AlignCenter) {
    const int needed = d.width - skipWidth;
    if (needed == maxWidth) return PrintLeft(screen, d, x, y, skipWidth, maxWidth, pen);
    if (needed < maxWidth) {
      // An odd spare cell goes to the right.
      const int half = (maxWidth - needed) / 2;
      return PrintLeft(screen, d, x + half, y, skipWidth, maxWidth - half, pen);
    }
    // Cut from both ends, the right first, so that both sides lose about the same width.
    std::vector<Cluster> clusters;
    ClusterWalker walker(d.stripped);
    while (walker.Next()) clusters.push_back(walker.Get());
    int skip = skipWidth;
    int width = d.width;
    int leftCut = 0;
    int rightCut = 0;
    std::size_t left = 0;                 // clusters passed or cut on the left
    std::size_t right = clusters.size();  // clusters kept before the right cut
    int leftIndex = 0;
    int rightIndex = static_cast<int>(d.stripped.size());
    while (leftIndex < rightIndex - 1 && width - skip - leftCut - rightCut > maxWidth) {
      if (skip > 0) {
        skip -= clusters[left].screenWidth;
        width -= clusters[left].screenWidth;
        leftIndex += clusters[left++].textWidth;
      } else if (leftCut < rightCut) {
        leftCut += clusters[left].screenWidth;
        leftIndex += clusters[left++].textWidth;
      } else {
        rightCut += clusters[--right].screenWidth;
        rightIndex -= clusters[right].textWidth;
      }
    }
    // What lies beyond the right cut is left to the width limit of the print.
    return PrintFromCut(screen, text, d, leftIndex, x, y, maxWidth, pen);
  }

  return PrintLeft(screen, d, x, y, skipWidth, maxWidth, pen);
}

}  // namespace

StyledPrintResult printWithStyle(term::Screen& screen, std::string_view text, int x, int y,
                                 int skipWidth, int maxWidth, int align, term::Style style,
                                 bool maintainBackground) {
  if (maxWidth <= 0 || text.empty() || y < 0 || y >= screen.Size().height) return {};
  const Decomposition d = decomposeString(text);
  return PrintAligned(screen, text, d, x, y, skipWidth, maxWidth, align,
                      Pen{style, maintainBackground, false});
}

PrintResult Print(term::Screen& screen, std::string_view text, int x, int y, int maxWidth,
                  int align, term::Color color) {
  const StyledPrintResult r = printWithStyle(screen, text, x, y, 0, maxWidth, align,
                                             term::Style().WithForeground(color), true);
  return {r.bytes, r.width};
}

}  // namespace widgets
