// Pictures as the terminal draws them: the bytes of the APC graphics protocol and of sixel,
// checked against the protocols, and their passage through tmux.

#include "render/terminal_graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/graphics.h"

namespace {

// `width` × `height` pixels of (r, g, b, a).
render::Image Solid(int width, int height, std::vector<std::uint8_t> pixel) {
  render::Image image{width, height, {}};
  for (int i = 0; i < width * height; ++i)
    image.rgba.insert(image.rgba.end(), pixel.begin(), pixel.end());
  return image;
}

// The APC sequences of `bytes`: their contents between "ESC _ G" and "ESC \".
std::vector<std::string> Chunks(const std::string& bytes) {
  std::vector<std::string> chunks;
  for (std::size_t at = bytes.find("\x1b_G"); at != std::string::npos;
       at = bytes.find("\x1b_G", at + 1)) {
    const std::size_t end = bytes.find("\x1b\\", at);
    chunks.push_back(bytes.substr(at + 3, end - at - 3));
  }
  return chunks;
}

TEST(TerminalGraphics, Base64MatchesTheStandardVectors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\x00\xfe", 3), "/wD+"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(render::Base64(in), out) << in;
}

TEST(TerminalGraphics, KittySendsAnOpaquePictureAsRgbAtTheCell) {
  const render::Image image = Solid(4, 4, {10, 20, 30, 255});
  const std::string bytes = render::KittyPicture(image, 1, 2);
  // The cursor goes to the cell first (CUP counts from 1), then one chunk.
  ASSERT_TRUE(bytes.starts_with("\x1b[3;2H\x1b_G")) << bytes;
  std::string rgb;
  for (int i = 0; i < 16; ++i) rgb += "\x0a\x14\x1e";
  EXPECT_EQ(Chunks(bytes),
            std::vector<std::string>{"a=T,f=24,s=4,v=4,i=7,q=2,C=1,m=0;" + render::Base64(rgb)});
  EXPECT_TRUE(bytes.ends_with("\x1b\\"));

  // Any transparency sends all four channels.
  const render::Image clear = Solid(4, 4, {10, 20, 30, 0});
  EXPECT_EQ(
      Chunks(render::KittyPicture(clear, 0, 0)),
      std::vector<std::string>{"a=T,f=32,s=4,v=4,i=7,q=2,C=1,m=0;" +
                               render::Base64(std::string(clear.rgba.begin(), clear.rgba.end()))});
}

TEST(TerminalGraphics, KittyChunksAt4096Base64Bytes) {
  // 40 × 40 × 4 bytes are 8536 in base64: two full chunks and the rest.
  const render::Image image = Solid(40, 40, {1, 2, 3, 4});
  const auto chunks = Chunks(render::KittyPicture(image, 0, 0));
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_TRUE(chunks[0].starts_with("a=T,f=32,s=40,v=40,i=7,q=2,C=1,m=1;"));
  EXPECT_TRUE(chunks[1].starts_with("m=1;"));
  EXPECT_TRUE(chunks[2].starts_with("m=0;"));
  std::string payload;
  for (const std::string& chunk : chunks) {
    const std::string data = chunk.substr(chunk.find(';') + 1);
    EXPECT_LE(data.size(), render::kKittyChunk);
    payload += data;
  }
  EXPECT_EQ(chunks[0].size() - chunks[0].find(';') - 1, render::kKittyChunk);
  EXPECT_EQ(payload, render::Base64(std::string(image.rgba.begin(), image.rgba.end())));
}

TEST(TerminalGraphics, KittyEraseDeletesTheCoverById) {
  EXPECT_EQ(render::KittyErase(), "\x1b_Ga=d,d=I,i=7,q=2\x1b\\");
}

TEST(TerminalGraphics, SixelHasHeaderRasterPaletteAndBands) {
  // Three rows of red, red, blue, blue over a transparent row.
  render::Image image{4, 4, {}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const std::uint8_t alpha = y == 3 ? 0 : 255;
      if (x < 2) {
        image.rgba.insert(image.rgba.end(), {255, 0, 0, alpha});
      } else {
        image.rgba.insert(image.rgba.end(), {0, 0, 255, alpha});
      }
    }
  // Palette entries in RGB percent, defined only when used; each colour's sixels in the one
  // band, rows 0-2 set ('?' + 7), blank ones at the end of a row left out.
  EXPECT_EQ(render::SixelPicture(image, 2, 0),
            "\x1b[1;3H"
            "\x1bP0;1;0q\"1;1;4;4"
            "#5;2;0;0;100#210;2;100;0;0"
            "#210FF$#5??FF-"
            "\x1b\\");
}

TEST(TerminalGraphics, SixelRunsAndBandsOfALargerPicture) {
  // 10 × 8 white: runs of four or more are "!n", and two bands (6 rows, then 2).
  const std::string bytes = render::SixelPicture(Solid(10, 8, {255, 255, 255, 255}), 0, 0);
  EXPECT_TRUE(bytes.ends_with("#251!10~-#251!10B-\x1b\\")) << bytes;
  EXPECT_NE(bytes.find("\"1;1;10;8#251;2;100;100;100#"), std::string::npos) << bytes;
}

TEST(TerminalGraphics, TmuxPassesGraphicsThroughAndKeepsCursorMoves) {
  EXPECT_EQ(term::TmuxPassthrough("\x1b[1;1H\x1b_Ga=d\x1b\\\x1bPq#0\x1b\\"),
            "\x1b[1;1H"
            "\x1bPtmux;\x1b\x1b_Ga=d\x1b\x1b\\\x1b\\"
            "\x1bPtmux;\x1b\x1bPq#0\x1b\x1b\\\x1b\\");
}

}  // namespace
