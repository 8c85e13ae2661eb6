#include "views/file_view.h"

#include "globals/globals.h"
#include "ui/app.h"

namespace views {

FileView FILE_VIEW;

void FileView::Quit() {
  globals::Ui->App->Stop();
}

void FileView::Update(widgets::Table& table) {
  table.Clear();
}

void NavigateToFiles() {
  SetCurrentView(FILE_VIEW);
  globals::Ui->Navbar->Select(1, 0);
  FILE_VIEW.Update(*globals::Ui->ExpandedView);
}

}  // namespace views
