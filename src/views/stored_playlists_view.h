#pragma once

// The server's stored playlists: one per row, sorted by name, with its number of songs and
// when it was last changed. Opening one lists its songs as the queue shows its rows; going
// back selects it again.
//
// Nothing here waits for the server to read: the list (its names first, then the counts,
// a chunk at a time) and an open playlist's songs are read off the loop (see
// StoredPlaylistReads), and each answer fills the table as it comes. Meanwhile the table
// shows what was read last (a count not read yet left blank, one of a playlist unchanged
// since the last read kept until it is counted again), or a loading line when there is
// nothing yet, and every key works. What was read is kept for as long as the server
// reports no change to the stored playlists, so that going back from a playlist or coming
// back to the view costs no round trip; while the server's changes do not come as they
// happen, every frame but the one showing an answer asks again. An answer nobody wants any
// more (the user went elsewhere, opened another, or changed the playlists since) is dropped.
// The edits themselves are one short request each on the shared connection.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "mpd/attributes.h"
#include "mpd/stored_playlists.h"
#include "views/view.h"

namespace views {

// Reads for the view, off the loop: the program's own reader (app::StoredPlaylistReader)
// behind it. Called on the loop; never waits.
class StoredPlaylistReads {
 public:
  virtual ~StoredPlaylistReads() = default;
  // Reads the list (no name) or the songs of playlist `playlist`, in place of any read asked
  // before. The answers come back on the loop under `ticket`: ListRead, then CountsRead until
  // one is done; or SongsRead.
  virtual void Ask(unsigned ticket, std::optional<std::string> playlist) = 0;
  // No answer is wanted any more: a read under way stops at its next step.
  virtual void Forget() = 0;
};

// Where the view's reads go; null (as before start-up hooks one): nowhere, nothing is read.
void SetStoredPlaylistReads(StoredPlaylistReads* reads);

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
  // The read under way is no longer wanted.
  void Hide() override;
  // "lsinfo" of the selected song of an open playlist; nothing on the list.
  std::optional<mpd::Command> DescribeSelected() const override;

  // The list shows again, not the playlist that was open.
  void ShowList();
  // This program changed the stored playlists: what is shown is read again, without waiting
  // for the server's news of the change.
  void Changed();
  // The selected playlist's name on the list; nothing inside an open one or on no row.
  std::optional<std::string> SelectedPlaylist() const;

  // The answers of the reads asked (see StoredPlaylistReads), on the loop. Each returns
  // whether the table is to show it now (then the caller draws); an answer under another
  // ticket than the read wanted now is dropped. `lost`: the read failed because the server
  // went away (the rows shown stay), not because it refused.
  // The list, its names and times, not counted yet; the selection stays on its playlist.
  // The old list's counts of playlists unchanged since show meanwhile.
  bool ListRead(unsigned ticket, core::Result<std::vector<mpd::StoredPlaylist>> list, bool lost);
  // The counts of the list's playlists from `first` on; `done` on the last (a chunk that
  // failed ends the read, its counts left blank).
  bool CountsRead(unsigned ticket, std::size_t first, const std::vector<std::size_t>& counts,
                  bool done);
  // The songs of the open playlist; one gone meanwhile gives way to the list.
  bool SongsRead(unsigned ticket, core::Result<mpd::Reply> songs, bool lost);
};

// The one instance.
extern StoredPlaylistsView STORED_PLAYLISTS_VIEW;

// The "navigateToPlaylists" command: the list of stored playlists becomes current and
// "Playlists" is highlighted in the navigation bar.
void NavigateToStoredPlaylists();

}  // namespace views
