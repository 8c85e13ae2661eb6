// The PNG decoder: libpng, read row by row into a picture shrunk as it goes.

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/picture_decoders.h"
#include "render/shrinking_rows.h"

namespace render {
namespace {

// The bytes not read yet.
struct Source {
  std::string_view rest;
};

void Read(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->rest.size() < length) png_error(png, "the picture ends early");
  std::memcpy(out, source->rest.data(), length);
  source->rest.remove_prefix(length);
}

// One read. libpng reports errors by jumping back to the setjmp of the step that called into
// it (Begin, ReadRow). Those steps hold no C++ object, so the jump skips no destructor; the
// owners of the rows live in DecodePng, which no jump ever reaches.
struct Reading {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[200] = "cannot decode the picture";

  Reading() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &Fail,
                                 [](png_structp, png_const_charp) {});  // warnings go nowhere
    if (png != nullptr) info = png_create_info_struct(png);
  }
  ~Reading() { png_destroy_read_struct(&png, &info, nullptr); }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;

  [[noreturn]] static void Fail(png_structp png, png_const_charp text) {
    auto* self = static_cast<Reading*>(png_get_error_ptr(png));
    std::snprintf(self->message, sizeof self->message, "%s", text);
    png_longjmp(png, 1);
  }
};

// Every kind of PNG arrives as eight-bit red, green, blue and alpha.
void AskForRgba(png_structp png, png_infop info) {
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) &&
      !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
}

// Reads the header, no larger than `header` told, and asks for RGBA rows; `passes` is how
// many times the rows come (7 for an interlaced picture). False on an error.
bool Begin(Reading& reading, Source& source, const PictureHeader& header, int& passes) {
  if (setjmp(png_jmpbuf(reading.png))) return false;
  png_set_read_fn(reading.png, &source, &Read);
  png_set_user_limits(reading.png, static_cast<png_uint_32>(header.width),
                      static_cast<png_uint_32>(header.height));
  png_read_info(reading.png, reading.info);
  AskForRgba(reading.png, reading.info);
  passes = png_set_interlace_handling(reading.png);
  png_read_update_info(reading.png, reading.info);
  return true;
}

// Reads the next row (of the current pass) into `row`; false on an error.
bool ReadRow(Reading& reading, png_bytep row) {
  if (setjmp(png_jmpbuf(reading.png))) return false;
  png_read_row(reading.png, row, nullptr);
  return true;
}

}  // namespace

core::Result<Image> DecodePng(std::string_view bytes, const PictureHeader& header, int width,
                              int height, const std::stop_token& stop) {
  Reading reading;
  if (reading.png == nullptr || reading.info == nullptr) return core::Fail("out of memory");
  const auto failed = [&] {
    return core::Fail(std::string("cannot decode the picture: ") + reading.message);
  };
  Source source{bytes};
  int passes = 1;
  if (!Begin(reading, source, header, passes)) return failed();
  const int fullWidth = static_cast<int>(png_get_image_width(reading.png, reading.info));
  const int fullHeight = static_cast<int>(png_get_image_height(reading.png, reading.info));
  const std::size_t rowBytes = static_cast<std::size_t>(fullWidth) * 4;
  ShrinkingRows rows(fullWidth, fullHeight, ShrinkFactor(fullWidth, fullHeight, width, height));
  // An interlaced picture fills its rows over several passes: it needs them all at once.
  std::vector<png_byte> pixels(rowBytes * (passes > 1 ? static_cast<std::size_t>(fullHeight) : 1));
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < fullHeight; ++y) {
      if (stop.stop_requested()) return core::Fail("the decoding was stopped");
      png_bytep row = pixels.data() + (passes > 1 ? rowBytes * static_cast<std::size_t>(y) : 0);
      if (!ReadRow(reading, row)) return failed();
      if (passes == 1) rows.Add(row);
    }
  }
  if (passes > 1) {
    for (int y = 0; y < fullHeight; ++y)
      rows.Add(pixels.data() + rowBytes * static_cast<std::size_t>(y));
  }
  return std::move(rows).Take();
}

}  // namespace render
