#pragma once

// The result of the last library search, grouped by artists, albums and tracks.

#include <string>

#include "views/view.h"

namespace views {

class SearchView final : public View {
 public:
  void AddToPlaylist() override {}
  void DeleteSongFromPlaylist() override {}
  void FocusBuffSearchView() override {}
  std::string GetViewName() const override { return "SearchView"; }
  // Ends the program.
  void Quit() override;
  void ShowChildrenContent() override {}
  void ShowParentContent() override {}
  void Update(widgets::Table& table) override;
};

// The one instance.
extern SearchView SEARCH_VIEW;

// The "navigateToSearch" command: the search view becomes current, "Search" is highlighted in
// the navigation bar, and the table shows the last search's result again.
void NavigateToSearch();

}  // namespace views
