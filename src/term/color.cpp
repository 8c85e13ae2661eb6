/*
 * Turns colour names and "#rrggbb" strings into Colors, gives the RGB that a palette index shows
 * under the usual xterm layout, and finds the nearest palette entry for terminals with fewer
 * colours. A name table sorted by name serves lookups by binary search. A 256-entry RGB palette is
 * built at compile time and backs both Color::Hex and the nearest-colour search, which ranks
 * entries by the redmean distance. Every table here is constant, so the functions only read shared
 * state.
 */
#include "term/color.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace term {
namespace {

struct NamedColor {
  std::string_view name;
  Color color;
};

// Shorthand that keeps the table rows short; FromHex keeps only the low 24 bits of its argument.
constexpr Color Hex(std::uint32_t rgb) {
  return Color::FromHex(rgb);
}

// The lower-case web colour names, "grey" spellings beside the "gray" ones. The sixteen
// basic names are palette colours so that they follow the user's terminal theme; "grey" is
// only a spelling of "gray" and shares its palette entry. Kept sorted for binary search.
constexpr auto kColorNames = std::to_array<NamedColor>({
    {"aliceblue", Hex(0xF0F8FF)},
    {"antiquewhite", Hex(0xFAEBD7)},
    {"aqua", kAqua},
    {"aquamarine", Hex(0x7FFFD4)},
    {"azure", Hex(0xF0FFFF)},
    {"beige", Hex(0xF5F5DC)},
    {"bisque", Hex(0xFFE4C4)},
    {"black", kBlack},
    {"blanchedalmond", Hex(0xFFEBCD)},
    {"blue", kBlue},
    {"blueviolet", Hex(0x8A2BE2)},
    {"brown", Hex(0xA52A2A)},
    {"burlywood", Hex(0xDEB887)},
    {"cadetblue", Hex(0x5F9EA0)},
    {"chartreuse", Hex(0x7FFF00)},
    {"chocolate", Hex(0xD2691E)},
    {"coral", Hex(0xFF7F50)},
    {"cornflowerblue", Hex(0x6495ED)},
    {"cornsilk", Hex(0xFFF8DC)},
    {"crimson", Hex(0xDC143C)},
    {"darkblue", Hex(0x00008B)},
    {"darkcyan", Hex(0x008B8B)},
    {"darkgoldenrod", Hex(0xB8860B)},
    {"darkgray", Hex(0xA9A9A9)},
    {"darkgreen", Hex(0x006400)},
    {"darkgrey", Hex(0xA9A9A9)},
    {"darkkhaki", Hex(0xBDB76B)},
    {"darkmagenta", Hex(0x8B008B)},
    {"darkolivegreen", Hex(0x556B2F)},
    {"darkorange", Hex(0xFF8C00)},
    {"darkorchid", Hex(0x9932CC)},
    {"darkred", Hex(0x8B0000)},
    {"darksalmon", Hex(0xE9967A)},
    {"darkseagreen", Hex(0x8FBC8F)},
    {"darkslateblue", Hex(0x483D8B)},
    {"darkslategray", Hex(0x2F4F4F)},
    {"darkslategrey", Hex(0x2F4F4F)},
    {"darkturquoise", Hex(0x00CED1)},
    {"darkviolet", Hex(0x9400D3)},
    {"deeppink", Hex(0xFF1493)},
    {"deepskyblue", Hex(0x00BFFF)},
    {"dimgray", Hex(0x696969)},
    {"dimgrey", Hex(0x696969)},
    {"dodgerblue", Hex(0x1E90FF)},
    {"firebrick", Hex(0xB22222)},
    {"floralwhite", Hex(0xFFFAF0)},
    {"forestgreen", Hex(0x228B22)},
    {"fuchsia", kFuchsia},
    {"gainsboro", Hex(0xDCDCDC)},
    {"ghostwhite", Hex(0xF8F8FF)},
    {"gold", Hex(0xFFD700)},
    {"goldenrod", Hex(0xDAA520)},
    {"gray", kGray},
    {"green", kGreen},
    {"greenyellow", Hex(0xADFF2F)},
    {"grey", kGray},
    {"honeydew", Hex(0xF0FFF0)},
    {"hotpink", Hex(0xFF69B4)},
    {"indianred", Hex(0xCD5C5C)},
    {"indigo", Hex(0x4B0082)},
    {"ivory", Hex(0xFFFFF0)},
    {"khaki", Hex(0xF0E68C)},
    {"lavender", Hex(0xE6E6FA)},
    {"lavenderblush", Hex(0xFFF0F5)},
    {"lawngreen", Hex(0x7CFC00)},
    {"lemonchiffon", Hex(0xFFFACD)},
    {"lightblue", Hex(0xADD8E6)},
    {"lightcoral", Hex(0xF08080)},
    {"lightcyan", Hex(0xE0FFFF)},
    {"lightgoldenrodyellow", Hex(0xFAFAD2)},
    {"lightgray", Hex(0xD3D3D3)},
    {"lightgreen", Hex(0x90EE90)},
    {"lightgrey", Hex(0xD3D3D3)},
    {"lightpink", Hex(0xFFB6C1)},
    {"lightsalmon", Hex(0xFFA07A)},
    {"lightseagreen", Hex(0x20B2AA)},
    {"lightskyblue", Hex(0x87CEFA)},
    {"lightslategray", Hex(0x778899)},
    {"lightslategrey", Hex(0x778899)},
    {"lightsteelblue", Hex(0xB0C4DE)},
    {"lightyellow", Hex(0xFFFFE0)},
    {"lime", kLime},
    {"limegreen", Hex(0x32CD32)},
    {"linen", Hex(0xFAF0E6)},
    {"maroon", kMaroon},
    {"mediumaquamarine", Hex(0x66CDAA)},
    {"mediumblue", Hex(0x0000CD)},
    {"mediumorchid", Hex(0xBA55D3)},
    {"mediumpurple", Hex(0x9370DB)},
    {"mediumseagreen", Hex(0x3CB371)},
    {"mediumslateblue", Hex(0x7B68EE)},
    {"mediumspringgreen", Hex(0x00FA9A)},
    {"mediumturquoise", Hex(0x48D1CC)},
    {"mediumvioletred", Hex(0xC71585)},
    {"midnightblue", Hex(0x191970)},
    {"mintcream", Hex(0xF5FFFA)},
    {"mistyrose", Hex(0xFFE4E1)},
    {"moccasin", Hex(0xFFE4B5)},
    {"navajowhite", Hex(0xFFDEAD)},
    {"navy", kNavy},
    {"oldlace", Hex(0xFDF5E6)},
    {"olive", kOlive},
    {"olivedrab", Hex(0x6B8E23)},
    {"orange", Hex(0xFFA500)},
    {"orangered", Hex(0xFF4500)},
    {"orchid", Hex(0xDA70D6)},
    {"palegoldenrod", Hex(0xEEE8AA)},
    {"palegreen", Hex(0x98FB98)},
    {"paleturquoise", Hex(0xAFEEEE)},
    {"palevioletred", Hex(0xDB7093)},
    {"papayawhip", Hex(0xFFEFD5)},
    {"peachpuff", Hex(0xFFDAB9)},
    {"peru", Hex(0xCD853F)},
    {"pink", Hex(0xFFC0CB)},
    {"plum", Hex(0xDDA0DD)},
    {"powderblue", Hex(0xB0E0E6)},
    {"purple", kPurple},
    {"rebeccapurple", Hex(0x663399)},
    {"red", kRed},
    {"rosybrown", Hex(0xBC8F8F)},
    {"royalblue", Hex(0x4169E1)},
    {"saddlebrown", Hex(0x8B4513)},
    {"salmon", Hex(0xFA8072)},
    {"sandybrown", Hex(0xF4A460)},
    {"seagreen", Hex(0x2E8B57)},
    {"seashell", Hex(0xFFF5EE)},
    {"sienna", Hex(0xA0522D)},
    {"silver", kSilver},
    {"skyblue", Hex(0x87CEEB)},
    {"slateblue", Hex(0x6A5ACD)},
    {"slategray", Hex(0x708090)},
    {"slategrey", Hex(0x708090)},
    {"snow", Hex(0xFFFAFA)},
    {"springgreen", Hex(0x00FF7F)},
    {"steelblue", Hex(0x4682B4)},
    {"tan", Hex(0xD2B48C)},
    {"teal", kTeal},
    {"thistle", Hex(0xD8BFD8)},
    {"tomato", Hex(0xFF6347)},
    {"turquoise", Hex(0x40E0D0)},
    {"violet", Hex(0xEE82EE)},
    {"wheat", Hex(0xF5DEB3)},
    {"white", kWhite},
    {"whitesmoke", Hex(0xF5F5F5)},
    {"yellow", kYellow},
    {"yellowgreen", Hex(0x9ACD32)},
});

// LookupColorName's lower_bound needs this order, so adding a name out of place stops the build
// instead of making lookups miss.
static_assert(std::ranges::is_sorted(kColorNames, {}, &NamedColor::name));

// RGB of the sixteen basic colours: the web values of their names.
constexpr std::array<std::uint32_t, 16> kBasicRgb = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Entries 0..15 take kBasicRgb, 16..231 the cube and 232..255 the grey ramp. For example, index
// 196 is cube entry i = 180: i / 36 = 5 gives red 0xFF, (i / 6) % 6 = 0 gives green 0x00 and i % 6
// = 0 gives blue 0x00, so 0xFF0000.
constexpr std::array<std::uint32_t, 256> MakePalette() {
  std::array<std::uint32_t, 256> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = kBasicRgb[i];
  // 6x6x6 colour cube, then 24 greys: the layout every 256-colour terminal shares.
  constexpr std::uint32_t kLevels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  for (int i = 0; i < 216; ++i) {
    palette[16 + i] = (kLevels[i / 36] << 16) | (kLevels[(i / 6) % 6] << 8) | kLevels[i % 6];
  }
  for (std::uint32_t i = 0; i < 24; ++i) {
    // The level rises by 10 per step, from 8 (0x080808 at index 232) up to 238 (0xEEEEEE at index
    // 255).
    const std::uint32_t level = 8 + 10 * i;
    palette[232 + i] = (level << 16) | (level << 8) | level;
  }
  return palette;
}

constexpr std::array<std::uint32_t, 256> kPalette = MakePalette();

// Gives -1 for any character that is not a hex digit, which GetColor treats as a bad string.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Squared distance weighted by how the eye sees the mean red level ("redmean"): cheap and
// much closer to perception than plain RGB distance.
long Distance(std::uint32_t a, std::uint32_t b) {
  const long r1 = (a >> 16) & 0xFF, g1 = (a >> 8) & 0xFF, b1 = a & 0xFF;
  const long r2 = (b >> 16) & 0xFF, g2 = (b >> 8) & 0xFF, b2 = b & 0xFF;
  const long rmean = (r1 + r2) / 2;
  const long dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  // The largest term is 767 * 255 * 255, under 2^31, so the sum cannot overflow a long. For
  // example, pure red against black has rmean 127 and dr 255, giving (639 * 65025) >> 8 = 162308.
  return (((512 + rmean) * dr * dr) >> 8) + 4 * dg * dg + (((767 - rmean) * db * db) >> 8);
}

}  // namespace

// Default colours carry neither tag, so they fall through to -1.
std::int32_t Color::Hex() const {
  if (IsRgb()) return static_cast<std::int32_t>(value_ & 0xFFFFFF);
  if (IsPalette()) return static_cast<std::int32_t>(kPalette[Index()]);
  return -1;
}

// Splits Hex into channels: 0xFF8000 gives (255, 128, 0); -1 yields all three -1.
Color::Components Color::RGB() const {
  const std::int32_t hex = Hex();
  if (hex < 0) return {-1, -1, -1};
  return {(hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF};
}

// The match is exact and case-sensitive: lower_bound finds where the name would sort, and any
// entry there with a different name means it is absent.
std::optional<Color> LookupColorName(std::string_view name) {
  const auto it = std::ranges::lower_bound(kColorNames, name, {}, &NamedColor::name);
  if (it == kColorNames.end() || it->name != name) return std::nullopt;
  return it->color;
}

std::size_t ColorNameCount() {
  return kColorNames.size();
}

Color GetColor(std::string_view name) {
  // Only exactly seven characters count as hex. A shorter form such as "#abc" falls through to the
  // name lookup, finds nothing and yields the default colour.
  if (name.size() == 7 && name[0] == '#') {
    std::uint32_t rgb = 0;
    for (char c : name.substr(1)) {
      const int digit = HexDigit(c);
      if (digit < 0) return Color();
      rgb = (rgb << 4) | static_cast<std::uint32_t>(digit);
    }
    return Color::FromHex(rgb);
  }
  return LookupColorName(name).value_or(Color());
}

// Returns early when the colour already fits, so palette colours the terminal can show are never
// remapped.
Color NearestPaletteColor(Color color, int paletteSize) {
  if (color.IsDefault()) return color;
  if (color.IsPalette() && color.Index() < paletteSize) return color;
  // The bright half of the sixteen standard colours is the dark half made bright: on eight
  // colours the hue is what counts (the nearest RGB would make bright yellow silver).
  if (color.IsPalette() && color.Index() >= 8 && color.Index() < 16 && paletteSize >= 8)
    return Color::Palette(static_cast<std::uint8_t>(color.Index() - 8));
  // Palette colours reach here only when their index is too large, and Hex turns them into their
  // xterm RGB; the default colour was returned above, so Hex is never -1 here.
  const auto rgb = static_cast<std::uint32_t>(color.Hex());
  // On 256-colour terminals the cube and grey ramp are fixed, while the first sixteen are
  // often re-themed by the user, so only the fixed part is a faithful match.
  const int first = paletteSize > 16 ? 16 : 0;
  const int last = std::min(paletteSize, 256);
  int best = first;
  long bestDistance = std::numeric_limits<long>::max();
  for (int i = first; i < last; ++i) {
    const long d = Distance(rgb, kPalette[i]);
    // The strict comparison keeps the lowest index among equally near entries.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return Color::Palette(static_cast<std::uint8_t>(best));
}

}  // namespace term
