// The JPEG decoder: libjpeg, scaling in the DCT so that a large cover is never decoded at its
// full size.

// clang-format off
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "render/picture_decoders.h"
#include "render/shrinking_rows.h"

namespace render {
namespace {

// One decompression. libjpeg reports errors by calling error_exit, which must not return:
// it jumps back to the setjmp in DecodeJpeg, with nothing of C++ to unwind between them.
struct Decompression {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  const std::stop_token* stop = nullptr;
  char message[JMSG_LENGTH_MAX] = "stopped";

  Decompression() {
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

}  // namespace

core::Result<Image> DecodeJpeg(std::string_view bytes, int width, int height,
                               const std::stop_token& stop) {
  Decompression jpeg;
  jpeg.stop = &stop;
  std::vector<JSAMPLE> row;
  std::optional<ShrinkingRows> rows;
  if (setjmp(jpeg.jump)) return core::Fail(std::string("cannot decode the picture: ") + jpeg.message);

  jpeg_mem_src(&jpeg.info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&jpeg.info, TRUE);
  jpeg.info.out_color_space = JCS_EXT_RGBA;
  jpeg.info.scale_denom = 8;
  jpeg.info.scale_num = std::max(ScaleNumerator(jpeg.info.image_width, width),
                                 ScaleNumerator(jpeg.info.image_height, height));
  jpeg_start_decompress(&jpeg.info);
  const int outWidth = static_cast<int>(jpeg.info.output_width);
  const int outHeight = static_cast<int>(jpeg.info.output_height);
  row.resize(static_cast<std::size_t>(outWidth) * 4);
  rows.emplace(outWidth, outHeight, ShrinkFactor(outWidth, outHeight, width, height));
  while (jpeg.info.output_scanline < jpeg.info.output_height) {
    if (stop.stop_requested()) return core::Fail("the decoding was stopped");
    JSAMPROW rowPointer = row.data();
    jpeg_read_scanlines(&jpeg.info, &rowPointer, 1);
    rows->Add(row.data());
  }
  jpeg_finish_decompress(&jpeg.info);
  return std::move(*rows).Take();
}

}  // namespace render
