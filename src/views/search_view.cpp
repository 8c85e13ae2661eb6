#include "views/search_view.h"

#include "globals/globals.h"
#include "ui/app.h"

namespace views {

SearchView SEARCH_VIEW;

void SearchView::Quit() {
  globals::Ui->App->Stop();
}

void SearchView::Update(widgets::Table& table) {
  table.Clear();
}

void NavigateToSearch() {
  SetCurrentView(SEARCH_VIEW);
  globals::Ui->Navbar->Select(3, 0);
  SEARCH_VIEW.Update(*globals::Ui->ExpandedView);
}

}  // namespace views
