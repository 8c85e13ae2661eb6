#pragma once

// The live filter over the shown folder: while the user types in the search bar, the table
// shows the folder's entries that match the text (globals::Matches, best first, at most
// kMaxRows), with the matched characters highlighted; with no match list it shows the whole
// folder as the file view does. Opening an entry leaves the filter.

#include <string>

#include "views/view.h"

namespace views {

class BuffSearchView final : public View {
 public:
  // The most matches shown.
  static constexpr std::size_t kMaxRows = 16;

  // Queues the selected match (a folder with everything below it); the filter stays.
  void AddToPlaylist() override;
  void DeleteSongFromPlaylist() override {}
  // Hands the search bar the keys again.
  void FocusBuffSearchView() override;
  std::string GetViewName() const override { return "BuffSearchView"; }
  // Leaves the filter: the file view shows the whole folder again. The program goes on.
  void Quit() override;
  // Opens the selected folder, or queues and plays the selected song, in the file view, and
  // leaves the filter.
  void ShowChildrenContent() override;
  void ShowParentContent() override;
  void Update(widgets::Table& table) override;
  // "lsinfo" of the selected song; nothing for a folder.
  std::optional<mpd::Command> DescribeSelected() const override;
  // Empties the matches and the search bar, whichever way the filter was left, so that the
  // next one starts anew over the folder it is in.
  void Hide() override;
};

// The one instance.
extern BuffSearchView BUFF_SEARCH_VIEW;

}  // namespace views
