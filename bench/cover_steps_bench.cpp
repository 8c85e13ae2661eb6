// The steps of a cover drawn in symbols, one by one, for the 600x600 JPEG of the song-change
// benchmark in the 15 x 7 cells inside the image box of an 80x24 screen:
//
//   BM_Decode                 the JPEG's bytes to pixels at its own size
//   BM_ScaleToBox             the pixels scaled to the box's cells of 8 x 8 pixels (120 x 56)
//   BM_DecodeToBox            the JPEG's bytes straight to the box's 120 x 56 pixels, as the
//                             renderer decodes a cover for symbols (the two steps above in one)
//   BM_SymbolsFromBox         chafa's symbols, 24-bit, from the scaled picture
//   BM_SymbolsFromFullSize    the same from the 600x600 picture itself

#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "render/chafa_picture.h"
#include "render/image.h"

namespace {

constexpr int kSide = 600;
constexpr int kColumns = 15;
constexpr int kRows = 7;
constexpr int kCellPixels = 8;

// Noise, as in the song-change benchmark's covers: it decodes like a photograph.
const std::string& CoverJpeg() {
  static const std::string jpeg = [] {
    std::mt19937 rng(7);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kSide * kSide * 3));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(rng());
    std::string out;
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
          static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                     static_cast<std::size_t>(size));
        },
        &out, kSide, kSide, 3, pixels.data(), 90);
    return out;
  }();
  return jpeg;
}

const render::Image& Decoded() {
  static const render::Image image = [] {
    auto decoded = render::DecodeImage(CoverJpeg());
    if (!decoded) std::abort();
    return std::move(*decoded);
  }();
  return image;
}

void BM_Decode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(render::DecodeImage(CoverJpeg()));
}

void BM_ScaleToBox(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        render::Scale(Decoded(), kColumns * kCellPixels, kRows * kCellPixels));
}

void BM_DecodeToBox(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        render::DecodeImage(CoverJpeg(), kColumns * kCellPixels, kRows * kCellPixels, {}));
}

void BM_SymbolsFromBox(benchmark::State& state) {
  const render::Image box = render::Scale(Decoded(), kColumns * kCellPixels, kRows * kCellPixels);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        render::ChafaSymbols(box, kColumns, kRows, render::SymbolColours::kTrue));
}

void BM_SymbolsFromFullSize(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        render::ChafaSymbols(Decoded(), kColumns, kRows, render::SymbolColours::kTrue));
}

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleToBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeToBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymbolsFromBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymbolsFromFullSize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
