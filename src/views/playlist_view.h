#pragma once

// The play queue: one song per row, in queue order, so row r is queue position r. Title,
// artist and album in three columns; a song missing any of them shows its file path alone.

#include <string>

#include "views/view.h"

namespace views {

class PlaylistView final : public View {
 public:
  void AddToPlaylist() override {}
  // Removes the selected row's song from the queue.
  void DeleteSongFromPlaylist() override;
  void FocusBuffSearchView() override {}
  std::string GetViewName() const override { return "PlaylistView"; }
  // Ends the program.
  void Quit() override;
  // Plays the selected row's song.
  void ShowChildrenContent() override;
  // There is no level above the queue.
  void ShowParentContent() override;
  // Refills `table` from the whole queue ("playlistinfo", in parts when it is large) unless
  // it still shows the queue's version; a failing request shows an empty queue.
  void Update(widgets::Table& table) override;
};

// The one instance.
extern PlaylistView PLAYLIST_VIEW;

}  // namespace views
