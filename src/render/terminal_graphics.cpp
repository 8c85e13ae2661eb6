#include "render/terminal_graphics.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace render {
namespace {

constexpr std::string_view kStringEnd = "\x1b\\";

// CUP counts from 1.
std::string MoveTo(int column, int row) {
  return "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

bool Opaque(const Image& image) {
  for (std::size_t i = 3; i < image.rgba.size(); i += 4)
    if (image.rgba[i] != 255) return false;
  return true;
}

// The pixels as the protocol's format 24 (RGB) or 32 (RGBA) wants them.
std::string Pixels(const Image& image, bool withAlpha) {
  if (withAlpha) return std::string(image.rgba.begin(), image.rgba.end());
  std::string rgb;
  rgb.reserve(image.rgba.size() / 4 * 3);
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    rgb.append(reinterpret_cast<const char*>(&image.rgba[i]), 3);
  return rgb;
}

// The fixed palette: 6 levels of red, 7 of green (the eye's finest), 6 of blue.
constexpr int kRedLevels = 6;
constexpr int kGreenLevels = 7;
constexpr int kBlueLevels = 6;
static_assert(kRedLevels * kGreenLevels * kBlueLevels == kSixelColours);

int Level(std::uint8_t value, int levels) {
  return (value * (levels - 1) + 127) / 255;
}

// A level as sixel's colour components want it: percent.
int Percent(int level, int levels) {
  return (level * 100 + (levels - 1) / 2) / (levels - 1);
}

// The palette entry of a pixel, or -1 when it is mostly transparent.
int ColourOf(const std::uint8_t* pixel) {
  if (pixel[3] < 128) return -1;
  return (Level(pixel[0], kRedLevels) * kGreenLevels + Level(pixel[1], kGreenLevels)) *
             kBlueLevels +
         Level(pixel[2], kBlueLevels);
}

std::string PaletteEntry(int colour) {
  const int blue = colour % kBlueLevels;
  const int green = colour / kBlueLevels % kGreenLevels;
  const int red = colour / (kBlueLevels * kGreenLevels);
  return '#' + std::to_string(colour) + ";2;" + std::to_string(Percent(red, kRedLevels)) + ';' +
         std::to_string(Percent(green, kGreenLevels)) + ';' +
         std::to_string(Percent(blue, kBlueLevels));
}

// `count` times the sixel `c`, run-length encoded once that is shorter.
void AppendRun(char c, int count, std::string& out) {
  if (count >= 4) {
    out += '!' + std::to_string(count) + c;
  } else {
    out.append(static_cast<std::size_t>(count), c);
  }
}

// One band of six rows from `top`: for each colour in it, its sixels across the row, the
// colours overprinting one another after "$" (back to the band's start).
void AppendBand(const std::vector<int>& colours, int width, int height, int top, std::string& out) {
  const int rows = std::min(6, height - top);
  std::vector<int> used;
  for (int y = top; y < top + rows; ++y)
    for (int x = 0; x < width; ++x) {
      const int colour = colours[static_cast<std::size_t>(y * width + x)];
      if (colour >= 0 && std::find(used.begin(), used.end(), colour) == used.end())
        used.push_back(colour);
    }
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (i > 0) out += '$';
    out += '#' + std::to_string(used[i]);
    char run = 0;
    int count = 0;
    for (int x = 0; x < width; ++x) {
      int bits = 0;
      for (int dy = 0; dy < rows; ++dy)
        if (colours[static_cast<std::size_t>((top + dy) * width + x)] == used[i]) bits |= 1 << dy;
      const char c = static_cast<char>('?' + bits);
      if (c != run && count > 0) AppendRun(run, count, out);
      if (c != run) count = 0;
      run = c;
      ++count;
    }
    // Blank sixels at the end of a row paint nothing: left out.
    if (run != '?') AppendRun(run, count, out);
  }
  out += '-';
}

}  // namespace

std::string Base64(std::string_view bytes) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16 |
                            static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(n >> shift) & 63];
  }
  if (i < bytes.size()) {
    std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string KittyPicture(const Image& image, int column, int row) {
  const bool withAlpha = !Opaque(image);
  const std::string payload = Base64(Pixels(image, withAlpha));
  std::string out = MoveTo(column, row);
  // q=2: no answer for each picture, it would only come back as input to throw away.
  const std::string first =
      "a=T,f=" + std::string(withAlpha ? "32" : "24") + ",s=" + std::to_string(image.width) +
      ",v=" + std::to_string(image.height) + ",i=" + std::to_string(kCoverImageId) + ",q=2,C=1,";
  for (std::size_t at = 0; at == 0 || at < payload.size(); at += kKittyChunk) {
    const bool last = at + kKittyChunk >= payload.size();
    out += "\x1b_G";
    if (at == 0) out += first;
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, kKittyChunk);
    out += kStringEnd;
  }
  return out;
}

std::string KittyErase() {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(kCoverImageId) + ",q=2" + std::string(kStringEnd);
}

std::string KittyEraseAll() {
  return "\x1b_Ga=d,d=A,q=2" + std::string(kStringEnd);
}

std::string SixelPicture(const Image& image, int column, int row) {
  std::vector<int> colours(static_cast<std::size_t>(image.width) *
                           static_cast<std::size_t>(image.height));
  std::array<bool, kSixelColours> used{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = ColourOf(&image.rgba[i * 4]);
    if (colours[i] >= 0) used[static_cast<std::size_t>(colours[i])] = true;
  }
  // P2 = 1: pixels not painted keep what was there. Square pixels, the picture's size.
  std::string out = MoveTo(column, row) + "\x1bP0;1;0q\"1;1;" + std::to_string(image.width) + ';' +
                    std::to_string(image.height);
  for (int colour = 0; colour < kSixelColours; ++colour)
    if (used[static_cast<std::size_t>(colour)]) out += PaletteEntry(colour);
  for (int top = 0; top < image.height; top += 6)
    AppendBand(colours, image.width, image.height, top, out);
  out += kStringEnd;
  return out;
}

}  // namespace render
