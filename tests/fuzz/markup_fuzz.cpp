// Styled text on any input: the tag scanner, the decomposition and printing into a small
// screen must never crash or write outside it; and a name escaped for display shows as it
// is, whatever brackets it holds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "term/color.h"
#include "term/memory_screen.h"
#include "term/style.h"
#include "widgets/tags.h"
#include "widgets/util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (auto pattern :
       {widgets::TagPattern::kColor, widgets::TagPattern::kEscape, widgets::TagPattern::kNonEscape})
    (void)widgets::FindAllTags(pattern, text);
  (void)widgets::TaggedStringWidth(text);

  static term::MemoryScreen screen(24, 3);
  const int skip = size > 0 ? data[0] % 5 : 0;
  for (int align : {widgets::AlignLeft, widgets::AlignCenter, widgets::AlignRight})
    (void)widgets::printWithStyle(screen, text, -2, 1, skip, 20, align,
                                  term::Style().WithForeground(term::GetColor("white")), true);

  // Shown as it is: escaping, then reading the markup back, gives the text.
  const std::string escaped = widgets::Escape(text);
  if (widgets::decomposeString(escaped).stripped != text) __builtin_trap();
  return 0;
}
