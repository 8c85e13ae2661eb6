#pragma once

// The server's stored playlists: one per row, sorted by name, with its number of songs and
// when it was last changed. Opening one lists its songs as the queue shows its rows; going
// back selects it again. The list (or the open playlist) is read from the server whenever the
// table does not already show it, at this width, since the server last reported a change to
// the stored playlists (the list read last is kept for as long); while the server's changes
// do not come as they happen, at every draw.

#include <optional>
#include <string>

#include "views/view.h"

namespace views {

class StoredPlaylistsView final : public View {
 public:
  // A playlist: appends its songs to the queue. A song of the open one: appends it.
  void AddToPlaylist() override;
  // A playlist: asks whether to delete it, then does. A song: removes it from the playlist.
  void DeleteSongFromPlaylist() override;
  void FocusBuffSearchView() override {}
  std::string GetViewName() const override { return "StoredPlaylistsView"; }
  // Ends the program.
  void Quit() override;
  // A playlist: opens it at its first song. A song: queues it and plays it.
  void ShowChildrenContent() override;
  // Back from an open playlist to the list, that playlist selected; nothing at the list.
  void ShowParentContent() override;
  void Update(widgets::Table& table) override;
  // "lsinfo" of the selected song of an open playlist; nothing on the list.
  std::optional<mpd::Command> DescribeSelected() const override;

  // The list shows again, not the playlist that was open.
  void ShowList();
  // This program changed the stored playlists: the next draw reads them again, without
  // waiting for the server's news of the change.
  void Changed();
  // The selected playlist's name on the list; nothing inside an open one or on no row.
  std::optional<std::string> SelectedPlaylist() const;
};

// The one instance.
extern StoredPlaylistsView STORED_PLAYLISTS_VIEW;

// The "navigateToPlaylists" command: the list of stored playlists becomes current and
// "Playlists" is highlighted in the navigation bar.
void NavigateToStoredPlaylists();

}  // namespace views
