#pragma once

// The library by folder: the entries of the folder the browser stands in (globals::DirTree),
// one per row.

#include <string>

#include "views/view.h"

namespace views {

class FileView final : public View {
 public:
  void AddToPlaylist() override {}
  void DeleteSongFromPlaylist() override {}
  void FocusBuffSearchView() override {}
  std::string GetViewName() const override { return "FileView"; }
  // Ends the program.
  void Quit() override;
  void ShowChildrenContent() override {}
  void ShowParentContent() override {}
  void Update(widgets::Table& table) override;
};

// The one instance.
extern FileView FILE_VIEW;

// The "navigateToFiles" command: the file view becomes current, "Files" is highlighted in the
// navigation bar, and the table shows the folder the browser was left in.
void NavigateToFiles();

}  // namespace views
