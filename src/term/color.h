#pragma once

// A terminal colour: the terminal's default colour, an index into its palette, or a 24-bit
// RGB value. Four bytes, trivially copyable and comparable; safe to use from any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace term {

class Color {
 public:
  // The terminal's default colour.
  constexpr Color() = default;

  // Palette colour 0..255 (0..15 are the sixteen basic colours).
  static constexpr Color Palette(std::uint8_t index) { return Color(kPaletteTag | index); }
  static constexpr Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color(kRgbTag | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b);
  }
  // From 0xRRGGBB; higher bits are ignored.
  static constexpr Color FromHex(std::uint32_t rgb) { return Color(kRgbTag | (rgb & 0xFFFFFF)); }

  constexpr bool IsDefault() const { return value_ == 0; }
  constexpr bool IsPalette() const { return (value_ & kTagMask) == kPaletteTag; }
  constexpr bool IsRgb() const { return (value_ & kTagMask) == kRgbTag; }

  // The palette index; meaningful only for palette colours.
  constexpr std::uint8_t Index() const { return static_cast<std::uint8_t>(value_ & 0xFF); }

  // 0xRRGGBB of an RGB colour, or of a palette colour as the usual xterm palette shows it;
  // -1 for the default colour, which only the terminal knows.
  std::int32_t Hex() const;

  // The red, green and blue components (0..255) as Hex() gives them; all -1 for default.
  struct Components {
    std::int32_t r, g, b;
  };
  Components RGB() const;

  friend constexpr bool operator==(Color, Color) = default;

 private:
  static constexpr std::uint32_t kPaletteTag = 1u << 24;
  static constexpr std::uint32_t kRgbTag = 2u << 24;
  static constexpr std::uint32_t kTagMask = 0xFFu << 24;

  constexpr explicit Color(std::uint32_t value) : value_(value) {}

  std::uint32_t value_ = 0;
};

// The sixteen basic palette colours under their names.
inline constexpr Color kBlack = Color::Palette(0);
inline constexpr Color kMaroon = Color::Palette(1);
inline constexpr Color kGreen = Color::Palette(2);
inline constexpr Color kOlive = Color::Palette(3);
inline constexpr Color kNavy = Color::Palette(4);
inline constexpr Color kPurple = Color::Palette(5);
inline constexpr Color kTeal = Color::Palette(6);
inline constexpr Color kSilver = Color::Palette(7);
inline constexpr Color kGray = Color::Palette(8);
inline constexpr Color kRed = Color::Palette(9);
inline constexpr Color kLime = Color::Palette(10);
inline constexpr Color kYellow = Color::Palette(11);
inline constexpr Color kBlue = Color::Palette(12);
inline constexpr Color kFuchsia = Color::Palette(13);
inline constexpr Color kAqua = Color::Palette(14);
inline constexpr Color kWhite = Color::Palette(15);

// Looks up a colour as colour tags and the theme write it: a lower-case name from the
// colour table (exactly as written, case included), or "#" with six hex digits (either
// case). Anything else is the default colour.
Color GetColor(std::string_view name);

// The table entry for `name`, or nothing when the name is not in the table.
std::optional<Color> LookupColorName(std::string_view name);

// Number of names in the colour table.
std::size_t ColorNameCount();

// The palette colour closest to `color` among the first `paletteSize` entries (8, 16 or
// 256). The default colour stays default.
Color NearestPaletteColor(Color color, int paletteSize);

}  // namespace term
