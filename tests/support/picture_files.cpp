/*
 * Builds small image files in memory for tests: a grey PNG through libpng, a single-colour JPEG
 * through libjpeg, and a tiny BMP and TGA assembled byte by byte. Each function returns the whole
 * encoded file as a std::string. The two library-backed ones point the encoder's output at memory
 * rather than at a file.
 */
#include "support/picture_files.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <stdexcept>
#include <vector>

namespace testsupport {
namespace {

void AppendLittle(std::string& out, std::uint32_t value, int bytes) {
  // Least significant byte first; e.g. 70 with bytes 4 appends 70, 0, 0, 0.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PngAppend(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

std::string GreyPng(int width, int height) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by a longjmp back to this setjmp. So a later failure also lands here,
  // frees both structs and throws.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write the PNG");
  }
  // Every chunk libpng writes is appended to `out` by PngAppend.
  png_set_write_fn(png, &out, &PngAppend, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Every row is the same: `width` bytes of value 128, one per grey pixel at 8 bits.
  std::vector<png_byte> row(static_cast<std::size_t>(width), 128);
  for (int y = 0; y < height; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string SolidJpeg(int width, int height, std::uint8_t red, std::uint8_t green,
                      std::uint8_t blue) {
  jpeg_compress_struct jpeg{};
  jpeg_error_mgr errors{};
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_compress(&jpeg);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates `buffer` and sets `size` as it compresses; the memory is freed below, after
  // copying.
  jpeg_mem_dest(&jpeg, &buffer, &size);
  jpeg.image_width = static_cast<JDIMENSION>(width);
  jpeg.image_height = static_cast<JDIMENSION>(height);
  jpeg.input_components = 3;
  jpeg.in_color_space = JCS_RGB;
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, 90, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  std::vector<JSAMPLE> row;
  // One row of `width` pixels, three samples each, written again for every scanline.
  for (int x = 0; x < width; ++x) row.insert(row.end(), {red, green, blue});
  while (jpeg.next_scanline < jpeg.image_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&jpeg, rows, 1);
  }
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

std::string SmallBmp() {
  // Headers, then two rows of two blue-green-red pixels, each row padded to four bytes.
  std::string out = "BM";
  // The file size: 14 and 40 bytes of headers plus 16 bytes of pixels, which are two rows of 8.
  AppendLittle(out, 14 + 40 + 16, 4);
  AppendLittle(out, 0, 4);
  AppendLittle(out, 14 + 40, 4);
  for (const auto& [value, bytes] : {std::pair{40, 4},
                                     {2, 4},
                                     {2, 4},
                                     {1, 2},
                                     {24, 2},
                                     {0, 4},
                                     {16, 4},
                                     {2835, 4},
                                     {2835, 4},
                                     {0, 4},
                                     {0, 4}})
    AppendLittle(out, static_cast<std::uint32_t>(value), bytes);
  // Each row is two pixels of three bytes, then two bytes that pad 6 up to 8.
  for (int row = 0; row < 2; ++row) out += std::string("\x00\x00\xff\x00\x00\xff\x00\x00", 8);
  return out;
}

std::string SmallTga() {
  // An uncompressed true-colour TGA: an 18-byte header and four blue-green-red pixels.
  std::string out(18, '\0');
  out[2] = 2;
  out[12] = 2;
  out[14] = 2;
  out[16] = 24;
  // In total 18 + 4 × 3 = 30 bytes.
  for (int i = 0; i < 4; ++i) out += std::string("\x00\x00\xff", 3);
  return out;
}

}  // namespace testsupport
