// The JPEG decoder: libjpeg, scaling in the DCT so that a large cover is never decoded at its
// full size.

// clang-format off
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <string>
#include <vector>

#include "render/picture_decoders.h"
#include "render/shrinking_rows.h"

namespace render {
namespace {

// One decompression. libjpeg reports errors by calling error_exit, which must not return: it
// jumps back to the setjmp of the step that called into libjpeg (Begin, ReadRow, Finish).
// Those steps hold no C++ object, so the jump skips no destructor; the owners of the rows
// live in DecodeJpeg, which no jump ever reaches.
struct Decompression {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  const std::stop_token* stop = nullptr;
  char message[JMSG_LENGTH_MAX] = "stopped";

  explicit Decompression(const std::stop_token& stopToken) : stop(&stopToken) {
    info.err = jpeg_std_error(&errors);
    errors.error_exit = &Fail;
    errors.output_message = [](j_common_ptr) {};  // nothing goes to the terminal
    info.client_data = this;
    jpeg_create_decompress(&info);
    // Called all through the decoding, also while a progressive picture's scans are read in.
    progress.progress_monitor = &Monitor;
    info.progress = &progress;
  }
  ~Decompression() { jpeg_destroy_decompress(&info); }
  Decompression(const Decompression&) = delete;
  Decompression& operator=(const Decompression&) = delete;

  [[noreturn]] static void Fail(j_common_ptr common) {
    auto* self = static_cast<Decompression*>(common->client_data);
    (*common->err->format_message)(common, self->message);
    std::longjmp(self->jump, 1);
  }
  static void Monitor(j_common_ptr common) {
    auto* self = static_cast<Decompression*>(common->client_data);
    if (self->stop->stop_requested()) std::longjmp(self->jump, 1);
  }
};

// The smallest eighth that leaves `side` at least `to`.
unsigned ScaleNumerator(unsigned side, int to) {
  for (unsigned eighths = 1; eighths < 8; ++eighths)
    if ((side * eighths + 7) / 8 >= static_cast<unsigned>(to)) return eighths;
  return 8;
}

// Reads the header and starts decoding at the smallest eighth of the picture's size that is
// still at least `width` × `height`; false on an error.
bool Begin(Decompression& jpeg, std::string_view bytes, int width, int height) {
  if (setjmp(jpeg.jump)) return false;
  jpeg_mem_src(&jpeg.info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&jpeg.info, TRUE);
  jpeg.info.out_color_space = JCS_EXT_RGBA;
  jpeg.info.scale_denom = 8;
  jpeg.info.scale_num = std::max(ScaleNumerator(jpeg.info.image_width, width),
                                 ScaleNumerator(jpeg.info.image_height, height));
  jpeg_start_decompress(&jpeg.info);
  return true;
}

// Decodes the next row into `row` (output_width pixels of RGBA); false on an error or a stop.
bool ReadRow(Decompression& jpeg, JSAMPROW row) {
  if (setjmp(jpeg.jump)) return false;
  jpeg_read_scanlines(&jpeg.info, &row, 1);
  return true;
}

bool Finish(Decompression& jpeg) {
  if (setjmp(jpeg.jump)) return false;
  jpeg_finish_decompress(&jpeg.info);
  return true;
}

}  // namespace

core::Result<Image> DecodeJpeg(std::string_view bytes, int width, int height,
                               const std::stop_token& stop) {
  Decompression jpeg(stop);
  const auto failed = [&] {
    return core::Fail(std::string("cannot decode the picture: ") + jpeg.message);
  };
  if (!Begin(jpeg, bytes, width, height)) return failed();
  const int outWidth = static_cast<int>(jpeg.info.output_width);
  const int outHeight = static_cast<int>(jpeg.info.output_height);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(outWidth) * 4);
  ShrinkingRows rows(outWidth, outHeight, ShrinkFactor(outWidth, outHeight, width, height));
  while (jpeg.info.output_scanline < jpeg.info.output_height) {
    if (stop.stop_requested()) return core::Fail("the decoding was stopped");
    if (!ReadRow(jpeg, row.data())) return failed();
    rows.Add(row.data());
  }
  if (!Finish(jpeg)) return failed();
  return std::move(rows).Take();
}

}  // namespace render
