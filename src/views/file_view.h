#pragma once

// The library by folder: the entries of the folder the browser stands in (globals::DirTree),
// one per row in the tree's order. A folder shows its name; a song its title, artist and
// album in three columns, or its file name alone when it has no title or the server has
// nothing for it. The songs' tags are asked from the server (one round trip for the folder)
// whenever the table does not already show this folder, at this width, since the library
// last changed, so that tag changes show; while the server's changes do not come as they
// happen, at every draw.

#include <string>

#include "client/files.h"
#include "views/view.h"

namespace views {

class FileView final : public View {
 public:
  // Queues the selected song, or everything below the selected folder.
  void AddToPlaylist() override;
  void DeleteSongFromPlaylist() override {}
  // Starts the live filter over the folder's entries: the search bar takes the keys.
  void FocusBuffSearchView() override;
  std::string GetViewName() const override { return "FileView"; }
  // Ends the program.
  void Quit() override;
  // Opens the selected folder at its first row, or queues the selected song and plays it.
  void ShowChildrenContent() override;
  // Goes up to the parent folder, keeping the selected row number, shown from its top as far
  // as that row allows; nothing at the top.
  void ShowParentContent() override;
  // The folder's rows are made as the table shows them (FolderRows).
  void Update(widgets::Table& table) override;
  // The table goes back to cells of its own for the next view.
  void Hide() override;
  // "lsinfo" of the selected song; nothing for a folder.
  std::optional<mpd::Command> DescribeSelected() const override;
};

// The one instance.
extern FileView FILE_VIEW;

// The "navigateToFiles" command: the file view becomes current, "Files" is highlighted in the
// navigation bar, and the table shows the folder the browser was left in.
void NavigateToFiles();

// Queues `song` at the end of the queue and plays it; false when the server refused to queue
// it. `failedToPlay` is sent when it was queued but would not play.
bool AddAndPlay(const client::FileNode& song, const std::string& failedToPlay);

}  // namespace views
