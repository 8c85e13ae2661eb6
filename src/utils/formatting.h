#pragma once

// Column text for the views: padding a text to a column and highlighting the characters the
// fuzzy matcher chose. Pure functions on UTF-8 text, callable from any thread; offsets and
// widths here count bytes, as the matcher's offsets do.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace utils {

// `s` padded with spaces to `width` bytes when shorter; otherwise its first width - 2 bytes
// and two spaces, the cut moved back to a character start so that no character is split
// (the result is then up to three bytes shorter). A width below 2 gives `width` spaces
// (none for a width of 0 or less).
std::string GetFormattedString(std::string_view s, int width);

// Turns a piece of outside text into tagged text (the views pass widgets::Escape, so that a
// name shows as it is); a null filter keeps the text as it is.
using TextFilter = std::string (*)(std::string_view);

// `s` with each run of consecutive offsets in `indexes` wrapped in `color` (an opening colour
// tag such as "[blue:-:bi]") and the closing tag "[-:-:-]", which lands after the whole
// character at the run's last offset. Offsets must be ascending character starts, as the
// matcher gives them; an offset past the end of `s`, or one at or before a character already
// highlighted (the matcher repeats an offset after a NUL), is passed over so that tags never
// land inside one another. Every piece of `s` between the inserted tags, and inside them, goes
// through `filter`, so the tags stay exactly around the matched characters.
std::string GetMatchedString(std::span<const int> indexes, std::string_view s,
                             std::string_view color, TextFilter filter = nullptr);

// `offsets` with repeated values removed, the first of each kept, in their order.
std::vector<int> Unique(std::span<const int> offsets);

}  // namespace utils
