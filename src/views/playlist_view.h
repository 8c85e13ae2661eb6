#pragma once

// The play queue: one song per row, in queue order, so row r is queue position r. Title,
// artist and album in three columns; a song missing any of them shows its file path alone.
// The playing (or paused) song's row is bold, in its usual colours.

#include <string>

#include "mpd/attributes.h"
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
  // Shows the queue on `table` (see QueueRows), first bringing it up to the server's version
  // when it holds another: what changed since the version it holds, or the whole queue
  // (client::SyncQueue). Songs added or removed above the rows on screen leave the view on the
  // songs it showed. A failing request shows an empty queue. Then moves the bold mark to the
  // playing song's row. While keys come first (widgets::Application::KeysFirst) and the
  // server reports its changes, the rows held show and the next frame brings them up.
  void Update(widgets::Table& table) override;
  // Update for a key that brings the queue back: the rows held show at once, and the frame
  // after the key's brings them up to the server (a whole queue to read again, after a
  // library update or a reconnect, must not hold the key's frame).
  void UpdateForKeys(widgets::Table& table);
  // The table goes back to cells of its own for the next view.
  void Hide() override;

  // "playlistid" of the selected row's song.
  std::optional<mpd::Command> DescribeSelected() const override;

  // Moves the selected row's song one place up (`step` -1) or down (+1) in the queue
  // ("moveid"), the selection going with it; at either end nothing is sent.
  void MoveSelectedSong(int step);
  // Selects the playing song's row, as the server has it now, and brings it into view; a
  // stopped player is told to the user.
  void SelectPlaying();

 private:
  // Update; `keysFirst`: a queue changed meanwhile may wait for the next frame.
  void Show(widgets::Table& table, bool keysFirst);
};

// The queue position of the playing or paused song in a "status" reply; -1 when stopped or
// without one.
int PlayingRow(const mpd::Reply& status);

// The one instance.
extern PlaylistView PLAYLIST_VIEW;

}  // namespace views
