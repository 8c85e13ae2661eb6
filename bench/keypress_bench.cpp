// A key press as the main screen takes it: routed from a Flex through Pages to the focused
// Table (60 rows of tagged text shown), then the whole 200x60 screen redrawn, as the
// event loop does after every key.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "term/memory_screen.h"
#include "widgets/box.h"
#include "widgets/flex.h"
#include "widgets/pages.h"
#include "widgets/table.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 60;

void BM_KeyPressAndRedraw(benchmark::State& state) {
  term::MemoryScreen screen(kWidth, kHeight);

  auto table = widgets::NewTable();
  table->SetBorder(true);
  table->SetSelectable(true, false);
  for (int r = 0; r < 1000; ++r) {
    table->SetCell(r, 0, widgets::NewTableCell("[white::b]Some Artist " + std::to_string(r)));
    table->SetCell(r, 1,
                   widgets::NewTableCell("[green::i]Greatest Hits Vol " + std::to_string(r % 7)));
    table->SetCell(r, 2, widgets::NewTableCell("The Title of Song 漢字 " + std::to_string(r)));
  }
  auto pages = widgets::NewPages();
  pages->AddPage("Main", table, true, true);
  auto statusBar = widgets::NewBox();
  statusBar->SetBorder(true);
  auto root = widgets::NewFlex();
  root->SetDirection(widgets::FlexRow);
  root->AddItem(pages, 0, 1, true);
  root->AddItem(statusBar, 5, 0, false);
  root->SetRect(0, 0, kWidth, kHeight);

  widgets::FocusDelegate setFocus = [&](std::shared_ptr<widgets::Primitive> p) {
    p->Focus(setFocus);
  };
  setFocus(root);
  screen.Clear();
  root->Draw(screen);
  screen.Show();

  const term::KeyEvent keys[] = {{term::Key::kDown, 0, term::ModMask::kNone},
                                 {term::Key::kUp, 0, term::ModMask::kNone}};
  int i = 0;
  for (auto _ : state) {
    root->InputHandler()(keys[(i++ / 100) % 2], setFocus);
    screen.Clear();
    root->Draw(screen);
    screen.Show();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_KeyPressAndRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
