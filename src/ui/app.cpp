/*
 * Builds the program's widget tree and returns it in an Application record. The tree is: a search
 * bar, then the navbar and cover-art box beside the expanded table, then a progress bar. These are
 * nested in flexes under a Pages root holding the single "Main" page. The widgets::Application is
 * built from the given screen factory when there is one. Focus starts on the expanded table, and
 * Escape in the search bar returns focus there. The record keeps shared pointers to the widgets
 * the rest of the program updates.
 */
#include "ui/app.h"

#include <algorithm>
#include <utility>

#include "term/color.h"
#include "ui/cover_cells.h"
#include "ui/image_area.h"
#include "widgets/box.h"
#include "widgets/flex.h"
#include "widgets/util.h"

namespace ui {

std::shared_ptr<Application> NewApplication(widgets::Application::ScreenFactory screenFactory) {
  // A default-constructed colour. Set as a background, it lets the terminal's own colours show.
  const term::Color terminalDefault;  // the terminal's own colours show through

  auto progressBar = NewProgressBar();
  progressBar->SetProgressFunc(progressFunction);

  auto expandedView = std::make_shared<widgets::Table>();
  auto navbar = std::make_shared<widgets::Table>();

  auto searchBar = widgets::NewInputField();
  searchBar->SetFieldBackgroundColor(terminalDefault);

  // The cover art is laid over the terminal by the renderer, or drawn with characters into
  // the box's cells: the box reserves the room, records where the draw put it and paints
  // those cells.
  auto imagePreviewer = widgets::NewBox();
  imagePreviewer->SetBorder(true);
  // Runs on every draw of the box. It records where the border box landed, paints the cover into
  // the inner cells and returns that inner rectangle.
  imagePreviewer->SetDrawFunc([](term::Screen& screen, int x, int y, int width, int height) {
    // The full box, border included, is what is recorded here.
    SetImageArea({.ImgX = x, .ImgY = y, .ImgW = width, .ImgH = height});
    // The box's usual inner rectangle: what the border leaves.
    const widgets::Rect inner{x + 1, y + 1, std::max(width - 2, 0), std::max(height - 2, 0)};
    PaintCoverCells(screen, inner.x, inner.y, inner.width, inner.height);
    return inner;
  });

  expandedView->SetBackgroundColor(terminalDefault);
  navbar->SetBackgroundColor(terminalDefault);
  searchBar->SetBackgroundColor(terminalDefault);
  imagePreviewer->SetBackgroundColor(terminalDefault);

  searchBar->SetTitle("Search");
  searchBar->SetTitleAlign(widgets::AlignLeft);
  searchBar->SetAutocompleteBackgroundColor(term::GetColor("black"));
  searchBar->SetAutocompleteSelectBackgroundColor(term::GetColor("white"));
  searchBar->SetAutocompleteMainTextColor(term::GetColor("darkgray"));
  searchBar->SetAutocompleteSelectedTextColor(term::GetColor("black"));

  navbar->SetBorder(true);
  navbar->SetSelectable(true, false);
  // Five fixed labels, one per cell, all with a second index of 0.
  navbar->SetCell(0, 0, widgets::NewTableCell("PlayList"));
  navbar->SetCell(1, 0, widgets::NewTableCell("Files"));
  navbar->SetCell(2, 0, widgets::NewTableCell("Most Played"));
  navbar->SetCell(3, 0, widgets::NewTableCell("Search"));
  navbar->SetCell(4, 0, widgets::NewTableCell("Playlists"));

  auto searchNavFlex = widgets::NewFlex();
  searchNavFlex->SetDirection(widgets::FlexRow);
  searchNavFlex->AddItem(navbar, 0, 4, false);
  // The cover-art box gets the kCoverArtHeight constant, where the navbar gets 0.
  searchNavFlex->AddItem(imagePreviewer, kCoverArtHeight, 3, false);

  auto sNavExpViewFlex = widgets::NewFlex();
  sNavExpViewFlex->SetDirection(widgets::FlexColumn);
  sNavExpViewFlex->AddItem(searchNavFlex, kLeftColumnWidth, 1, false);
  sNavExpViewFlex->AddItem(expandedView, 0, 4, false);

  searchBar->SetBorder(true);

  auto searchBarFlex = widgets::NewFlex();
  searchBarFlex->SetDirection(widgets::FlexRow);
  searchBarFlex->AddItem(searchBar, kSearchBarHeight, 1, false);
  searchBarFlex->AddItem(sNavExpViewFlex, 0, 1, false);

  auto mainFlex = widgets::NewFlex();
  mainFlex->SetDirection(widgets::FlexRow);
  mainFlex->AddItem(searchBarFlex, 0, 8, false);
  mainFlex->AddItem(progressBar, kProgressBarHeight, 1, false);

  expandedView->SetBorderPadding(1, 1, 1, 1);
  expandedView->SetBorder(true);
  expandedView->SetSelectable(true, false);

  auto rootPages = widgets::NewPages();
  rootPages->AddPage("Main", mainFlex, true, true);

  // An empty factory falls back to the Application's default constructor.
  auto app = screenFactory ? std::make_unique<widgets::Application>(std::move(screenFactory))
                           : std::make_unique<widgets::Application>();
  app->SetRoot(rootPages, true);
  // The expanded table holds focus from the start, before any key is read.
  app->SetFocus(expandedView);

  // Until the search bar gets its full handler, Escape hands the focus back to the table.
  searchBar->SetDoneFunc([appPtr = app.get(), expandedView](term::Key key) {
    if (key == term::Key::kEscape) appPtr->SetFocus(expandedView);
  });

  // The locals are moved into the record. The record then holds the app and the widgets the
  // program updates later.
  auto record = std::make_shared<Application>();
  record->App = std::move(app);
  record->ExpandedView = std::move(expandedView);
  record->Navbar = std::move(navbar);
  record->SearchBar = std::move(searchBar);
  record->ProgressBar = std::move(progressBar);
  record->Pages = std::move(rootPages);
  return record;
}

}  // namespace ui
