#include "widgets/util.h"

#include <utility>

namespace widgets {
namespace {

// Colour tags and escaped tags never overlap once "[]" is left out: inside an escaped tag
// the only bracket pair is its final "[]". So the two sorted lists merge without conflict.
template <typename OnColor, typename OnEscape>
void ForEachMarkup(const std::vector<TagMatch>& colorTags, const std::vector<TagMatch>& escapes,
                   OnColor onColor, OnEscape onEscape) {
  std::size_t c = 0;
  std::size_t e = 0;
  while (c < colorTags.size() || e < escapes.size()) {
    if (e == escapes.size() ||
        (c < colorTags.size() && colorTags[c].Begin() < escapes[e].Begin())) {
      onColor(c++);
    } else {
      onEscape(e++);
    }
  }
}

term::AttrMask AttributesFromLetters(std::string_view letters) {
  term::AttrMask mask = term::AttrMask::kNone;
  for (char c : letters) {
    switch (c) {
      case 'b':
        mask |= term::AttrMask::kBold;
        break;
      case 'd':
        mask |= term::AttrMask::kDim;
        break;
      case 'i':
        mask |= term::AttrMask::kItalic;
        break;
      case 'l':
        mask |= term::AttrMask::kBlink;
        break;
      case 'r':
        mask |= term::AttrMask::kReverse;
        break;
      case 's':
        mask |= term::AttrMask::kStrikeThrough;
        break;
      case 'u':
        mask |= term::AttrMask::kUnderline;
        break;
      default:
        break;
    }
  }
  return mask;
}

}  // namespace

Decomposition decomposeString(std::string_view text) {
  Decomposition d;
  for (TagMatch& m : FindAllTags(TagPattern::kColor, text)) {
    if (m.Size() == 2) continue;  // "[]" is text, not a tag
    TagSubstrings subs;
    for (std::size_t g = 0; g < subs.size(); ++g) subs[g] = m.group[g].In(text);
    d.colorIndices.push_back(m);
    d.colors.push_back(std::move(subs));
  }
  d.escapeIndices = FindAllTags(TagPattern::kEscape, text);

  d.stripped.reserve(text.size());
  std::size_t copied = 0;
  ForEachMarkup(
      d.colorIndices, d.escapeIndices,
      [&](std::size_t i) {
        const TagMatch& m = d.colorIndices[i];
        d.stripped.append(text.substr(copied, m.Begin() - copied));
        copied = m.End();
      },
      [&](std::size_t i) {
        // Everything but the last "[" before the closing bracket.
        const TagMatch& m = d.escapeIndices[i];
        d.stripped.append(text.substr(copied, m.End() - 2 - copied));
        d.stripped.push_back(']');
        copied = m.End();
      });
  d.stripped.append(text.substr(copied));
  d.width = stringWidth(d.stripped);
  return d;
}

int TaggedStringWidth(std::string_view text) {
  return decomposeString(text).width;
}

std::string stripTags(std::string_view text) {
  // Two passes over the text, as two replacements would do: removing colour tags may join
  // the pieces of an escaped tag, which the second pass then resolves.
  std::string untagged;
  untagged.reserve(text.size());
  std::size_t copied = 0;
  for (const TagMatch& m : FindAllTags(TagPattern::kColor, text)) {
    if (m.Size() == 2) continue;
    untagged.append(text.substr(copied, m.Begin() - copied));
    copied = m.End();
  }
  untagged.append(text.substr(copied));

  std::string out;
  out.reserve(untagged.size());
  copied = 0;
  for (const TagMatch& m : FindAllTags(TagPattern::kEscape, untagged)) {
    out.append(untagged, copied, m.Begin() - copied);
    out.push_back('[');
    out.append(m.group[1].In(untagged));
    out.append(m.group[2].In(untagged));
    out.push_back(']');
    copied = m.End();
  }
  out.append(untagged, copied);
  return out;
}

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t copied = 0;
  for (const TagMatch& m : FindAllTags(TagPattern::kNonEscape, text)) {
    out.append(text.substr(copied, m.group[1].end - copied));
    out.append("[]");
    copied = m.End();
  }
  out.append(text.substr(copied));
  return out;
}

TagStyle styleFromTag(std::string_view fgColor, std::string_view bgColor,
                      std::string_view attributes, const TagSubstrings& tagSubstrings) {
  TagStyle next{fgColor, bgColor, attributes};
  if (!tagSubstrings[colorForegroundPos].empty()) next.fgColor = tagSubstrings[colorForegroundPos];
  // Sub-matches 2 and 4 tell whether the field was written at all; its value is non-empty
  // whenever it was given ("-" included).
  if (!tagSubstrings[2].empty() && !tagSubstrings[colorBackgroundPos].empty()) {
    next.bgColor = tagSubstrings[colorBackgroundPos];
  }
  if (!tagSubstrings[4].empty() && !tagSubstrings[colorFlagPos].empty()) {
    next.attributes = tagSubstrings[colorFlagPos];
  }
  return next;
}

term::Style overlayStyle(term::Style style, std::string_view fgColor, std::string_view bgColor,
                         std::string_view attributes) {
  if (!fgColor.empty() && fgColor != "-") style = style.WithForeground(term::GetColor(fgColor));
  if (!bgColor.empty() && bgColor != "-") style = style.WithBackground(term::GetColor(bgColor));
  if (!attributes.empty() && attributes != "-") {
    style = style.WithAttributes(AttributesFromLetters(attributes));
  }
  return style;
}

}  // namespace widgets
