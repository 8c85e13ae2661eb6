// The main screen's tree drawn on a memory screen: where each widget lands on 80×24 and on
// 100×30, the cover-art box's recorded rectangle, and the state the program starts in.

#include "ui/app.h"

#include <gtest/gtest.h>

#include <memory>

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
