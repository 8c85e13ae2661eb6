#pragma once

// The result of the last library search (globals::SearchContentSlice), grouped under white
// headers: the artist, the albums, the tracks. Picking a track queues and plays it; picking
// an album or an artist queues all of it.

#include <string>

#include "views/view.h"

namespace views {

class SearchView final : public View {
 public:
  // Queues the selected entry without playing it.
  void AddToPlaylist() override;
  void DeleteSongFromPlaylist() override {}
  void FocusBuffSearchView() override {}
  std::string GetViewName() const override { return "SearchView"; }
  // Ends the program.
  void Quit() override;
  // Queues the selected entry; a track also plays.
  void ShowChildrenContent() override;
  // There is no level above a search result.
  void ShowParentContent() override;
  // Formats the result list; asks the server nothing.
  void Update(widgets::Table& table) override;
  // "lsinfo" of the selected track's song; nothing for an artist or an album.
  std::optional<mpd::Command> DescribeSelected() const override;
};

// The one instance.
extern SearchView SEARCH_VIEW;

// The "navigateToSearch" command: the search view becomes current, "Search" is highlighted in
// the navigation bar, and the table shows the last search's result again.
void NavigateToSearch();

}  // namespace views
