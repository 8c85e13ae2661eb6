/*
 * Keeps the shared state of the views: which one is active and what the main table was last filled
 * with, plus the cell and column helpers they paint with. Update methods call StillShows with
 * their own key and, on a miss, clear the table, record the fill with Filled and paint rows with
 * GetCell and Column. Refill drops that record so every view repaints at its next Update.
 */
#include "views/view.h"

#include <memory>
#include <utility>

#include "globals/globals.h"
#include "term/style.h"
#include "ui/app.h"
#include "ui/library_load.h"
#include "utils/formatting.h"
#include "widgets/util.h"

namespace views {

View* CurrentView = nullptr;

void SetCurrentView(View& view) {
  View* const left = CurrentView;
  CurrentView = &view;
  // Setting the view that is already current, or the first one, hides nothing and keeps the
  // selection and scroll as they are.
  if (left == nullptr || left == &view) return;
  left->Hide();
  if (globals::Ui != nullptr) ShowFromTop(*globals::Ui->ExpandedView);
}

void ShowFromTop(widgets::Table& table) {
  table.Select(0, 0);
  table.ScrollToBeginning();
}

namespace {

struct TableFill {
  const View* view = nullptr;
  int width = -1;
  std::string key;
};
TableFill lastFill;
unsigned refills = 0;

}  // namespace

void Filled(const View& view, int width, std::string key) {
  lastFill = {&view, width, std::move(key)};
}

void Refill() {
  // A null view matches no caller, so the next StillShows returns false whatever the key.
  lastFill = {};
  ++refills;
}

unsigned Refills() {
  return refills;
}

bool StillShows(const View& view, int width, const std::string& key) {
  // An empty key never matches, so a view that passes "" is refilled on every call.
  return lastFill.view == &view && lastFill.width == width && !key.empty() &&
         lastFill.key == key;
}

const ViewColors& Colors() {
  static const ViewColors colors{term::GetColor("green"), term::GetColor("purple"),
                                 term::GetColor("yellow"), term::GetColor("blue"),
                                 term::GetColor("white")};
  return colors;
}

widgets::TableCellPtr GetCell(std::string text, term::Color foreground, bool bold) {
  // Otherwise a new cell as the toolkit makes it: selectable, and transparent, so the black
  // shows only where the table itself is black.
  auto cell = widgets::NewTableCell(std::move(text));
  cell->SetAlign(widgets::AlignLeft);
  cell->SetStyle(term::Style()
                     .WithForeground(foreground)
                     .WithBackground(term::Color::Palette(0))
                     .WithAttributes(bold ? term::AttrMask::kBold : term::AttrMask::kNone));
  return cell;
}

std::string Column(std::string_view text, int width) {
  return widgets::Escape(utils::GetFormattedString(text, width));
}

bool ShowsLoading(const View& view, widgets::Table& table) {
  if (ui::LIBRARY().Ready()) return false;
  const int width = table.GetInnerRect().width;
  std::string line = ui::LoadingLine();
  // The line's own text is the key: the table is refilled only when that text changes.
  if (StillShows(view, width, line)) return true;
  table.Clear();
  auto cell = GetCell(line, Colors().white, false);
  cell->SetSelectable(false);
  table.SetCell(0, 0, std::move(cell));
  Filled(view, width, std::move(line));
  return true;
}

void Send(std::string text) {
  if (globals::Notify != nullptr) globals::Notify->Send(std::move(text));
}

}  // namespace views
