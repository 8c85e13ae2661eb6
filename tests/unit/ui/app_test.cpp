// The main screen's tree drawn on a memory screen: where each widget lands on 80×24 and on
// 100×30, the cover-art box's recorded rectangle, and the state the program starts in.

#include "ui/app.h"

#include <gtest/gtest.h>

#include <memory>

#include "term/graphics.h"
#include "term/memory_screen.h"
#include "ui/image_area.h"
#include "widgets/primitive.h"

namespace {

using widgets::Rect;

struct Layout {
  Rect searchBar, navbar, coverArt, table, progressBar;
};

// The layout of a W × H terminal.
Layout Expected(int w, int h) {
  return {{0, 0, w, 3},
          {0, 3, 17, h - 17},
          {0, h - 14, 17, 9},
          {17, 3, w - 17, h - 8},
          {0, h - 5, w, 5}};
}

// Draws the whole tree as the loop does for a screen of that size.
void DrawAt(ui::Application& screenRecord, term::MemoryScreen& screen) {
  const auto size = screen.Size();
  screenRecord.Pages->SetRect(0, 0, size.width, size.height);
  screenRecord.Pages->Draw(screen);
}

TEST(NewApplication, LaysTheScreenOutForAnySize) {
  ui::SetImageArea({});
  auto record = ui::NewApplication();
  ASSERT_TRUE(record->App && record->ExpandedView && record->Navbar && record->SearchBar &&
              record->ProgressBar && record->Pages);
  for (const auto& [w, h] : {std::pair{80, 24}, std::pair{100, 30}, std::pair{120, 40}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    term::MemoryScreen screen(w, h);
    DrawAt(*record, screen);
    const Layout want = Expected(w, h);
    EXPECT_EQ(record->SearchBar->GetRect(), want.searchBar);
    EXPECT_EQ(record->Navbar->GetRect(), want.navbar);
    EXPECT_EQ(record->ExpandedView->GetRect(), want.table);
    EXPECT_EQ(record->ProgressBar->GetRect(), want.progressBar);
    const ui::ImageArea area = ui::GetImageArea();
    EXPECT_EQ((Rect{area.ImgX, area.ImgY, area.ImgW, area.ImgH}), want.coverArt);
  }
}

TEST(NewApplication, StartsOnThePlayListWithTheTableFocused) {
  auto record = ui::NewApplication();
  term::MemoryScreen screen(80, 24);
  DrawAt(*record, screen);

  EXPECT_TRUE(record->ExpandedView->HasFocus());
  EXPECT_FALSE(record->SearchBar->HasFocus());
  EXPECT_EQ(record->App->GetFocus(), record->ExpandedView);
  EXPECT_EQ(record->Navbar->GetSelection().first, 0);

  const auto startsWith = [&](int row, const std::string& prefix) {
    return screen.RowText(row).rfind(prefix, 0) == 0;
  };
  EXPECT_TRUE(startsWith(0, "┌Search───"));
  EXPECT_TRUE(startsWith(4, "│PlayList       │"));
  EXPECT_TRUE(startsWith(5, "│Files          │"));
  EXPECT_TRUE(startsWith(6, "│Most Played    │"));
  EXPECT_TRUE(startsWith(7, "│Search         │"));
  // The focused table draws the double border; the cover-art box stays empty.
  EXPECT_EQ(screen.GetContent(17, 3).main, U'╔');
  EXPECT_TRUE(startsWith(10, "┌───────────────┐"));
  EXPECT_TRUE(startsWith(11, "│               │"));
}

// A cover drawn with characters goes into the box's inside, cut to it: the border and the
// widgets around keep their cells, and the box is empty again once it is erased.
TEST(NewApplication, TheCoversCellsFillTheImageBoxOnly) {
  auto record = ui::NewApplication();
  const term::Color red = term::Color::Rgb(255, 0, 0);
  // Larger than the box's inside (15 × 7), as a picture made for a larger box would be.
  term::CellPicture picture{.width = 20, .height = 10, .cells = {}};
  picture.cells.assign(200, {.character = U'▐', .foreground = red, .background = red});
  term::Graphics().ShowCells(std::make_shared<const term::CellPicture>(std::move(picture)));
  term::MemoryScreen screen(80, 24);
  DrawAt(*record, screen);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool inside = x >= 1 && x <= 15 && y >= 11 && y <= 17;
      const term::CellContent cell = screen.GetContent(x, y);
      EXPECT_EQ(cell.main == U'▐' && cell.style.Background() == red, inside) << x << ',' << y;
    }
  EXPECT_EQ(screen.RowText(10).substr(0, std::string("┌───────────────┐").size()),
            "┌───────────────┐");
  EXPECT_EQ(screen.RowText(18).substr(0, std::string("└───────────────┘").size()),
            "└───────────────┘");

  term::Graphics().Erase("", false);
  DrawAt(*record, screen);
  EXPECT_EQ(screen.RowText(11).substr(0, std::string("│               │").size()),
            "│               │");
}

// Below 18 rows the navigation bar has no room and below 18 columns the table has none; the
// fixed parts are still placed and nothing fails.
TEST(NewApplication, TinyTerminalsStillDraw) {
  auto record = ui::NewApplication();
  for (const auto& [w, h] : {std::pair{10, 10}, std::pair{17, 17}, std::pair{1, 1}}) {
    term::MemoryScreen screen(w, h);
    DrawAt(*record, screen);
    EXPECT_EQ(record->ProgressBar->GetRect(), (Rect{0, h - 5, w, 5}));
  }
}

}  // namespace
