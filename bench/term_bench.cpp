// The diff output of the screen: what a redraw costs when everything, nothing or one cell
// changed on a 200x60 terminal. The bytes each frame writes are reported as counters.

#include <benchmark/benchmark.h>

#include <string>

#include "term/cell_buffer.h"
#include "term/frame_writer.h"
#include "term/terminfo.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 60;

term::TermCaps Caps() {
  auto caps = term::LoadTermCaps("xterm-256color", "truecolor");
  return caps ? *caps : term::TermCaps{};
}

// A screen like the main table: three columns of text per row, each in its own style, a
// highlighted row, and box lines. `variant` changes every character and style.
term::CellBuffer TableFrame(int variant) {
  term::CellBuffer frame(kWidth, kHeight);
  const term::Style styles[] = {
      term::Style().WithForeground(term::kWhite).WithBackground(term::kBlack),
      term::Style().WithForeground(term::kYellow).WithBackground(term::kBlack).WithBold(),
      term::Style().WithForeground(term::GetColor("darkblue")).WithBackground(term::kBlack),
      term::Style().WithForeground(term::kBlack).WithBackground(term::kWhite),
  };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int column = x * 3 / kWidth;
      term::Style style = styles[(column + variant) % 3];
      if (y == (10 + variant) % kHeight) style = styles[3];
      char32_t c = static_cast<char32_t>('a' + (x * 7 + y * 3 + variant) % 26);
      if (x == 0 || x == kWidth - 1) c = variant % 2 ? U'║' : U'│';
      frame.Set(x, y, c, {}, style);
    }
  }
  return frame;
}

void BM_ShowFullyChangedFrame(benchmark::State& state) {
  term::FrameWriter writer(Caps());
  const term::CellBuffer frames[] = {TableFrame(0), TableFrame(1)};
  std::string out;
  writer.Write(frames[1], std::nullopt, out);
  int i = 0;
  for (auto _ : state) {
    out.clear();
    writer.Write(frames[i ^= 1], std::nullopt, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes/frame"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ShowFullyChangedFrame)->Unit(benchmark::kMicrosecond);

void BM_ShowUnchangedFrame(benchmark::State& state) {
  term::FrameWriter writer(Caps());
  const term::CellBuffer frame = TableFrame(0);
  std::string out;
  writer.Write(frame, std::pair(5, 5), out);
  for (auto _ : state) {
    out.clear();
    writer.Write(frame, std::pair(5, 5), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes/frame"] = static_cast<double>(out.size());
}
BENCHMARK(BM_ShowUnchangedFrame)->Unit(benchmark::kMicrosecond);

void BM_ShowOneChangedCell(benchmark::State& state) {
  term::FrameWriter writer(Caps());
  term::CellBuffer frame = TableFrame(0);
  std::string out;
  writer.Write(frame, std::nullopt, out);
  std::size_t largest = 0;
  int i = 0;
  for (auto _ : state) {
    // The clock of the status bar: one digit ticks, in the bar's own colours.
    frame.Set(120, 57, U'0' + (i++ % 10), {},
              term::Style().WithForeground(term::kYellow).WithBackground(term::kBlack).WithBold());
    out.clear();
    writer.Write(frame, std::nullopt, out);
    largest = std::max(largest, out.size());
    benchmark::DoNotOptimize(out.data());
  }
  // The largest frame: the first, which also changes the pen from the last style drawn.
  state.counters["bytes/frame"] = static_cast<double>(largest);
}
BENCHMARK(BM_ShowOneChangedCell)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
