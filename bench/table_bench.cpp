// Cost of drawing a table whose box shows 60 rows (a 200x64 screen, border and padding 1, as
// the main table is laid out), for 100 rows and for 100,000 rows. Only the shown rows are
// measured and printed, so the two figures should be close.

#include <benchmark/benchmark.h>

#include <string>

#include "term/memory_screen.h"
#include "widgets/table.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 64;

void BM_TableDraw(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  term::MemoryScreen screen(kWidth, kHeight);
  widgets::Table table;
  table.SetBorder(true);
  table.SetBorderPadding(1, 1, 1, 1);
  table.SetSelectable(true, false);
  table.SetRect(0, 0, kWidth, kHeight);
  for (int r = 0; r < rows; ++r) {
    table.SetCell(r, 0, widgets::NewTableCell("[white::b]Some Artist " + std::to_string(r)));
    table.SetCell(
        r, 1,
        widgets::NewTableCell("[green::i]Greatest Hits Vol " + std::to_string(r % 7) + " (Live)"));
    table.SetCell(r, 2, widgets::NewTableCell("The Title of Song 漢字 " + std::to_string(r)));
  }
  // A selection in the middle, scrolled into view by a key as the user would.
  table.Draw(screen);
  table.Select(rows / 2, 0);
  table.InputHandler()(term::KeyEvent{term::Key::kDown, 0, term::ModMask::kNone}, {});
  for (auto _ : state) {
    table.Draw(screen);
    benchmark::ClobberMemory();
  }
  state.counters["visibleRows"] = table.VisibleRows();
}
BENCHMARK(BM_TableDraw)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
