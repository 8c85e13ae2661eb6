// Cost of drawing a full screen of tagged text: a 200x60 screen filled from a 60-row,
// 3-column table whose cells hold about 30 characters with two colour tags each.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "term/memory_screen.h"
#include "widgets/util.h"

namespace {

constexpr int kWidth = 200;
constexpr int kRows = 60;
constexpr int kColumns = 3;

std::vector<std::string> TableCells() {
  std::vector<std::string> cells;
  for (int r = 0; r < kRows; ++r) {
    cells.push_back("[white::b]" + std::to_string(r + 1) + ". Some Artist Name[-:-:-] - Xé");
    cells.push_back("[green::bi]Greatest Hits Vol " + std::to_string(r % 7) + "[::i] (Live)");
    cells.push_back("[yellow:-:bi]The Title of Song[-:-:-] 漢字 " + std::to_string(r));
  }
  return cells;
}

void BM_PrintTaggedTable(benchmark::State& state) {
  term::MemoryScreen screen(kWidth, kRows);
  const std::vector<std::string> cells = TableCells();
  const int columnWidth = kWidth / kColumns;
  const int aligns[kColumns] = {widgets::AlignLeft, widgets::AlignCenter, widgets::AlignRight};
  const term::Style style = term::Style().WithForeground(term::kWhite);
  for (auto _ : state) {
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const auto result = widgets::printWithStyle(
            screen, cells[static_cast<std::size_t>(r * kColumns + c)], c * columnWidth, r, 0,
            columnWidth - 1, aligns[c], style, true);
        benchmark::DoNotOptimize(result);
      }
    }
  }
}
BENCHMARK(BM_PrintTaggedTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
