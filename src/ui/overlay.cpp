/*
 * Lays named boxes as pages over the main table. Each box takes the table's rectangle when drawn
 * and shows fixed rows. It holds the keys until Escape or its closing key removes its page and
 * focuses the table again.
 */
#include "ui/overlay.h"

#include <utility>

namespace ui {

void Overlay::Draw(term::Screen& screen) {
  const widgets::Rect place = anchor_->GetRect();
  SetRect(place.x, place.y, place.width, place.height);
  Table::Draw(screen);
}

void ShowOverlay(Application& screen, const std::string& name, std::string title,
                 const std::vector<OverlayRow>& rows, ClosingKey closes) {
  auto box = std::make_shared<Overlay>(screen.ExpandedView);
  box->SetBorder(true);
  box->SetBorderPadding(0, 0, 1, 1);
  box->SetTitle(std::move(title));
  box->SetBackgroundColor(screen.ExpandedView->GetBackgroundColor());
  // No selection: the moving keys scroll the rows.
  box->SetSelectable(false, false);
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    const OverlayRow& cells = rows[static_cast<std::size_t>(row)];
    for (int column = 0; column < static_cast<int>(cells.size()); ++column)
      box->SetCell(row, column, widgets::NewTableCell(cells[static_cast<std::size_t>(column)]));
  }
  // `name` and `closes` are kept by value but `screen` by reference, so the Application must
  // outlive the page.
  box->SetInputCapture([&screen, name, closes = std::move(closes)](
                           const term::KeyEvent& event) -> std::optional<term::KeyEvent> {
    // Any key other than Escape or the closing key passes on to the table, which scrolls with it.
    if (event.key != term::Key::kEscape && !(closes && closes(event))) return event;
    CloseOverlay(screen, name);
    return std::nullopt;
  });
  screen.Pages->AddPage(name, box, false, true);
  screen.App->SetFocus(box);
}

void CloseOverlay(Application& screen, std::string_view name) {
  // When the page is already gone this returns early, so closing twice leaves the focus untouched.
  if (!screen.Pages->HasPage(name)) return;
  screen.Pages->RemovePage(name);
  screen.App->SetFocus(screen.ExpandedView);
}

}  // namespace ui
