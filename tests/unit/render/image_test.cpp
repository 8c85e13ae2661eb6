// Pictures: decoded by their content, scaled exactly, and placed over the image box.

#include "render/image.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>

#include "cache/cache.h"
#include "render/picture_header.h"
#include "support/library_builder.h"
#include "support/picture_files.h"

namespace {

std::string Fixture(const char* name) {
  return cache::ReadFile((testsupport::FixturePath("images") / name).string()).value_or("");
}

render::Image Solid(int width, int height, std::uint8_t red) {
  render::Image image{width, height, {}};
  for (int i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), {red, 10, 20, 255});
  return image;
}

TEST(Image, DecodesJpegPngAndGifByContent) {
  // A 1x1 red GIF.
  const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
      35);
  for (const std::string& bytes : {Fixture("cover.jpg"), Fixture("cover.png"), gif}) {
    auto image = render::DecodeImage(bytes);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_GT(image->width, 0);
    EXPECT_EQ(image->rgba.size(), static_cast<std::size_t>(image->width * image->height * 4));
  }
  EXPECT_EQ(render::DecodeImage(gif)->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255}));
  for (const std::string& bytes : {std::string("<html>Not Found</html>"), std::string()})
    EXPECT_FALSE(render::DecodeImage(bytes));
}

// Only JPEG, PNG and GIF are taken, by their first bytes, and a picture of more pixels than a
// cover has is refused from its header, before anything is decoded.
TEST(Image, RefusesOtherFormatsAndHugePicturesUnread) {
  for (const std::string& bytes :
       {testsupport::SmallBmp(), testsupport::SmallTga(), testsupport::GreyPng(16384, 16384),
        testsupport::GreyPng(8000, 5001), Fixture("cover.png").substr(0, 30)})
    EXPECT_FALSE(render::DecodeImage(bytes, 10, 10, {}));
  EXPECT_TRUE(render::ReadPictureHeader(testsupport::GreyPng(8000, 5000)));
  // An interlaced PNG needs all its rows at once: it gets the smaller share of a GIF.
  std::string interlaced = testsupport::GreyPng(2001, 2000);
  interlaced[28] = '\x01';
  EXPECT_FALSE(render::ReadPictureHeader(interlaced));
  interlaced = testsupport::GreyPng(2000, 2000);
  interlaced[28] = '\x01';
  EXPECT_TRUE(render::ReadPictureHeader(interlaced));
}

// A picture whose header is sound but whose data is broken fails where the decoder finds it:
// a PNG that ends early, a JPEG whose Huffman table counts more codes than there can be.
TEST(Image, APictureBrokenPastItsHeaderFails) {
  const std::string png = testsupport::GreyPng(300, 300).substr(0, 60);
  std::string jpeg = testsupport::SolidJpeg(64, 64, 220, 30, 40);
  const std::size_t table = jpeg.find("\xFF\xC4");
  ASSERT_NE(table, std::string::npos);
  jpeg.replace(table + 5, 16, 16, '\xFF');
  for (const std::string& bytes : {png, jpeg}) {
    ASSERT_TRUE(render::ReadPictureHeader(bytes));
    auto image = render::DecodeImage(bytes, 10, 10, {});
    ASSERT_FALSE(image);
    EXPECT_TRUE(image.error().message.starts_with("cannot decode the picture: "))
        << image.error().message;
  }
}

// A large JPEG and PNG come out at exactly the size asked, in their colours; a stop makes
// the decoding give up.
TEST(Image, DecodesLargePicturesStraightToTheSizeAsked) {
  struct Case {
    std::string bytes;
    std::uint8_t red;
  };
  const Case cases[] = {{testsupport::SolidJpeg(4000, 4000, 220, 30, 40), 220},
                        {testsupport::GreyPng(3001, 2999), 128}};
  for (const Case& c : cases) {
    auto image = render::DecodeImage(c.bytes, 150, 162, {});
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, 150);
    EXPECT_EQ(image->height, 162);
    EXPECT_NEAR(image->rgba[(81 * 150 + 75) * 4], c.red, 3);
    EXPECT_EQ(image->rgba[(81 * 150 + 75) * 4 + 3], 255);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(render::DecodeImage(c.bytes, 150, 162, stop.get_token()));
  }
  // Shrunk into one pixel: 36 million pixels summed into one keep their colour.
  auto dot = render::DecodeImage(testsupport::GreyPng(6000, 6000), 1, 1, {});
  ASSERT_TRUE(dot) << dot.error().message;
  EXPECT_EQ(dot->rgba, (std::vector<std::uint8_t>{128, 128, 128, 255}));
}

TEST(Image, ScalesToExactlyTheSizeAsked) {
  // Two pixels, black and white, four wide: the middle two are blends.
  const render::Image row{2, 1, {0, 0, 0, 255, 255, 255, 255, 255}};
  const render::Image wide = render::Scale(row, 4, 1);
  ASSERT_EQ(wide.rgba.size(), 16u);
  EXPECT_EQ((std::vector<int>{wide.rgba[0], wide.rgba[4], wide.rgba[8], wide.rgba[12]}),
            (std::vector<int>{0, 64, 191, 255}));
  // Proportions are not kept; a solid picture stays solid.
  const render::Image scaled = render::Scale(Solid(600, 600, 200), 150, 162);
  EXPECT_EQ(scaled.width, 150);
  EXPECT_EQ(scaled.height, 162);
  EXPECT_EQ(scaled.rgba, Solid(150, 162, 200).rgba);
  // A size no screen has is refused: nothing, rather than all memory.
  for (const auto& [width, height] : {std::pair{100000, 100000},
                                      {15000 * 20, 15000 * 10},
                                      {render::kMaxSide + 1, 1},
                                      {0, 10},
                                      {-5, 10}}) {
    const render::Image refused = render::Scale(Solid(2, 2, 200), width, height);
    EXPECT_EQ(refused.width * refused.height, 0) << width << " x " << height;
    EXPECT_TRUE(refused.rgba.empty());
  }
}

TEST(Image, PlacesThePictureOverTheImageBox) {
  const render::CoverSettings defaults;
  struct Case {
    ui::ImageArea area;
    std::pair<float, float> cell;
    render::CoverSettings settings;
    render::Placement expected;
  };
  const Case cases[] = {
      // Cells of 9 x 20 pixels, a box of 20 x 10 cells at column 3, row 2.
      {{3, 2, 20, 10}, {9.f, 20.f}, defaults, {39, 56, 150, 162}},
      // The width alone follows the cell width: no extra, 10-pixel cells, 20 cells.
      {{0, 0, 20, 10}, {10.f, 20.f}, {12, 16, 0.f, -3.75f}, {12, 16, 200, 162}},
      // Before the first draw, and on a terminal that tells no pixel sizes.
      {{0, 0, 0, 0}, {9.f, 20.f}, defaults, {12, 16, 0, 0}},
      {{3, 2, 20, 10}, {0.f, 0.f}, defaults, {12, 16, -30, -37}},
  };
  for (const Case& c : cases) {
    const render::Placement placement = render::PlaceCover(c.area, c.cell, c.settings);
    EXPECT_EQ(placement, c.expected);
    EXPECT_EQ(placement.Empty(), c.expected.width <= 0 || c.expected.height <= 0);
  }
  EXPECT_FALSE(render::GetImg("/no/such/picture.jpg", {0, 0, 10, 10}));
  EXPECT_FALSE(render::GetImg((testsupport::FixturePath("images") / "cover.jpg").string(), {}));
  auto scaled =
      render::GetImg((testsupport::FixturePath("images") / "cover.jpg").string(), {0, 0, 7, 5});
  ASSERT_TRUE(scaled) << scaled.error().message;
  EXPECT_EQ(scaled->width * scaled->height, 35);
}

}  // namespace
